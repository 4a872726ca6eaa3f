#!/usr/bin/env python3
"""Writes the BK2 twin of a BKM movie: the same header values, subtitles and frames, in the
archive BizHawk has written since 2014 (deflated, NesHawk's LogKey and sync settings). The
example BK2 in examples/ and the benchmark's BK2 movies are made with it.

    python3 bench/bkm_to_bk2.py MOVIE.bkm MOVIE.bk2

Header keys a BK2 has are carried over; BKM's frame fields `|c|UDLRsSBA|...|` become BK2's
`|PR|UDLRSsBA|...|` (Start before Select), two gamepads, or four with a Four Score. The archive is
the same byte for byte on every run.
"""

import sys
import zipfile

NESHAWK = "BizHawk.Emulation.Cores.Nintendo.NES.NES+NESSyncSettings, BizHawk.Emulation.Cores"
PAD = "P{0} Up|P{0} Down|P{0} Left|P{0} Right|P{0} Start|P{0} Select|P{0} B|P{0} A|"
CARRIED = ("GameName", "Author", "rerecordCount", "SHA1", "MD5")


def frame(line, pads):
    fields = line.split("|")[2:2 + pads]
    fields = [(f + "........")[:8] for f in fields] + ["........"] * (pads - len(fields))
    console = "." + ("r" if line[1:2] == "r" else ".")
    return "|" + console + "|" + "".join(f[:4] + f[5] + f[4] + f[6:8] + "|" for f in fields)


def main():
    source, target = sys.argv[1:3]
    header = {"MovieVersion": "BizHawk v2.0.0", "Platform": "NES", "Core": "NesHawk"}
    subtitles, frames, four_score = [], [], False
    with open(source, "rb") as f:
        lines = f.read().decode("utf-8", "replace").split("\n")
    for line in (l.rstrip("\r") for l in lines):
        key = line.split(" ", 1)[0]
        if line.startswith("|"):
            frames.append(line)
        elif line.lower().startswith("sub"):
            subtitles.append(line)
        elif key == "FourScore":
            four_score = line.split(" ", 1)[1:] == ["True"]
        elif key in CARRIED and " " in line:
            header[key] = line.split(" ", 1)[1]
    pads = 4 if four_score else 2
    port = "FourScore" if four_score else "ControllerNES"
    key = "LogKey:#Power|Reset|" + "".join("#" + PAD.format(n) for n in range(1, pads + 1))
    log = ["[Input]", key] + [frame(line, pads) for line in frames] + ["[/Input]"]
    sync = ('{"o":{"$type":"%s","Controls":{"Famicom":false,"NesLeftPort":"%s",'
            '"NesRightPort":"%s","FamicomExpPort":"UnpluggedFam"},"RegionOverride":0}}'
            % (NESHAWK, port, port))
    entries = [("Header.txt", "".join("%s %s\r\n" % item for item in header.items())),
               ("Input Log.txt", "\r\n".join(log) + "\r\n"),
               ("SyncSettings.json", sync),
               ("Subtitles.txt", "".join(s + "\r\n" for s in subtitles))]
    with zipfile.ZipFile(target, "w") as archive:
        for name, text in entries:
            info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, text.encode("utf-8"), compresslevel=6)


if __name__ == "__main__":
    main()
