#!/usr/bin/env python3
"""End-to-end tests. The ROM given with --rom or dropped beside the movies: FCEUX's checksum in
the FM2, which ROM goes with which movie, the warnings and the refusals.

Usage: test_roms.py --exe PATH [--runner "wine"] [--windows] [--sanitized]
"""

import base64
import gzip
import hashlib
import io
import os
import tempfile
import zipfile

from support import *  # noqa: F401,F403 (the suites' shared vocabulary)
import support

CANT_OPEN_ROM = "Error: Can't open ROM file.\n"
NOT_A_ROM = "Error: The ROM file is not an NES ROM image.\n"
NOT_THE_MOVIES = "Warning: The ROM file is not the one the movie was recorded with.\n"
NONE_IS_THE_MOVIES = "Warning: None of the ROM files is the one the movie was recorded with.\n"


def ines_rom(seed):
    """An iNES image of 32 KiB PRG and 8 KiB CHR, and FCEUX's MD5 of it: its PRG and CHR."""
    data = bytes((i * 7 + seed) & 0xFF for i in range(40 * 1024))
    return b"NES\x1a\x02\x01" + bytes(10) + data, hashlib.md5(data).digest()


GAME, GAME_MD5 = ines_rom(1)
OTHER, OTHER_MD5 = ines_rom(2)


def checksum_line(md5):
    return b"romChecksum base64:" + base64.b64encode(md5) + b"\r\n"


def bkm_fm2_with(fm2, md5):
    """A BKM's FM2 as it is with a ROM: the checksum after the first three lines, none other."""
    lines = [line for line in fm2.split(b"\r\n")[:-1] if not line.startswith(b"romChecksum")]
    return b"".join(line + b"\r\n" for line in lines[:3]) + checksum_line(md5) + \
        b"".join(line + b"\r\n" for line in lines[3:])


def bk2_fm2_with(fm2, md5):
    """A BK2's FM2 as it is with a ROM: the checksum in FCEUX's order, before the guid."""
    lines = [line + b"\r\n" for line in fm2.split(b"\r\n")[:-1]
             if not line.startswith(b"romChecksum")]
    at = next(i for i, line in enumerate(lines) if line.startswith(b"guid"))
    return b"".join(lines[:at]) + checksum_line(md5) + b"".join(lines[at:])


def bk2_naming(*hash_lines):
    """The two-pad BK2 fixture with its header's ROM hash lines replaced."""
    source = zipfile.ZipFile(io.BytesIO(fixture(os.path.join("bk2", "two-pads.bk2"))))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for info in source.infolist():
            data = source.read(info)
            if info.filename == "Header.txt":
                kept = [line for line in data.split(b"\r\n")
                        if line and not line.startswith((b"SHA1", b"MD5"))]
                data = b"\r\n".join(kept + [line.encode() for line in hash_lines]) + b"\r\n"
            archive.writestr(info, data)
    return out.getvalue()


def bkm_naming(md5_hex):
    """The typical BKM fixture with an MD5 line naming its ROM (or none for None)."""
    lines = [line for line in fixture("typical.bkm").split(b"\r\n")
             if not line.startswith((b"SHA1", b"MD5"))]
    if md5_hex is not None:
        lines.insert(1, b"MD5 " + md5_hex.encode())
    return b"\r\n".join(lines)


def zipped(name, data):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("readme.txt", b"a ROM set")
        archive.writestr(name, data)
    return out.getvalue()


def bkm_naming_by_sha1(rom, md5_hex=None):
    """The typical BKM fixture naming its ROM by the SHA1 of `rom` (as BizHawk writes it), and
    by an MD5 line after it when `md5_hex` is given."""
    lines = [line for line in fixture("typical.bkm").split(b"\r\n")
             if not line.startswith((b"SHA1", b"MD5"))]
    lines.insert(1, b"SHA1 " + hashlib.sha1(rom).hexdigest().upper().encode())
    if md5_hex is not None:
        lines.insert(2, b"MD5 " + md5_hex.encode())
    return b"\r\n".join(lines)


INPUT_IS_ROM = "Error: The input file is an NES ROM image, not a movie.\n"
BKM_FM2 = fixture("typical.fm2")
BKM_MATCHED = bkm_naming(GAME_MD5.hex())
BK2_BY_SHA1 = bk2_naming("SHA1 " + hashlib.sha1(GAME).hexdigest().upper())


def plain_fm2(bk2):
    """The FM2 the tool writes of `bk2` with no ROM given (its guid comes from the archive)."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "m.bk2"), "wb") as f:
            f.write(bk2)
        run_tool(folder, ["m.bk2"])
        with open(os.path.join(folder, "m.bk2.fm2"), "rb") as f:
            return f.read()


def bk2_fm2(bk2, md5):
    return bk2_fm2_with(plain_fm2(bk2), md5)


def converted(movie, output, rom=None, warning=""):
    return "Input file: %s\nOutput file: %s\n%s%s%s" % (
        movie, output, "ROM file: %s\n" % rom if rom else "", warning, SUCCESS)


class Roms(support.Folder):
    def test_giving_the_rom(self):
        rows = [
            ("--rom and two paths", {"game.nes": GAME, "run.bkm": BKM_MATCHED},
             ["--rom", "game.nes", "run.bkm", "out.fm2"],
             converted("run.bkm", "out.fm2", "game.nes"),
             {"out.fm2": bkm_fm2_with(BKM_FM2, GAME_MD5)}, 0),
            ("--rom=PATH and one path", {"game.nes": GAME, "run.bk2": BK2_BY_SHA1},
             ["--rom=game.nes", "run.bk2"], converted("run.bk2", "run.bk2.fm2", "game.nes"),
             {"run.bk2.fm2": bk2_fm2(BK2_BY_SHA1, GAME_MD5)}, 0),
            ("--rom and several movies", {"game.nes": GAME, "a.bkm": BKM_MATCHED,
                                          "b.bk2": BK2_BY_SHA1},
             ["--rom", "game.nes", "a.bkm", "b.bk2"],
             converted("a.bkm", "a.bkm.fm2", "game.nes") + converted("b.bk2", "b.bk2.fm2", "game.nes")
             + "Converted 2 of 2 movies.\n",
             {"a.bkm.fm2": bkm_fm2_with(BKM_FM2, GAME_MD5),
              "b.bk2.fm2": bk2_fm2(BK2_BY_SHA1, GAME_MD5)}, 0),
            ("a ROM dropped beside a movie", {"game.nes": GAME, "run.bk2": BK2_BY_SHA1},
             ["run.bk2", "game.nes"], converted("run.bk2", "run.bk2.fm2", "game.nes"),
             {"run.bk2.fm2": bk2_fm2(BK2_BY_SHA1, GAME_MD5)}, 0),
            ("a ROM dropped first", {"game.nes": GAME, "run.bkm": BKM_MATCHED},
             ["game.nes", "run.bkm"], converted("run.bkm", "run.bkm.fm2", "game.nes"),
             {"run.bkm.fm2": bkm_fm2_with(BKM_FM2, GAME_MD5), "game.nes.fm2": None}, 0),
            ("a zipped ROM given", {"set.zip": zipped("Game (U).nes", GAME), "run.bkm": BKM_MATCHED},
             ["--rom", "set.zip", "run.bkm"], converted("run.bkm", "run.bkm.fm2", "set.zip"),
             {"run.bkm.fm2": bkm_fm2_with(BKM_FM2, GAME_MD5)}, 0),
            ("a zipped ROM dropped", {"set.zip": zipped("game.nes", GAME), "run.bk2": BK2_BY_SHA1},
             ["run.bk2", "set.zip"], converted("run.bk2", "run.bk2.fm2", "set.zip"),
             {"run.bk2.fm2": bk2_fm2(BK2_BY_SHA1, GAME_MD5)}, 0),
            ("a gzipped ROM given", {"game.nes.gz": gzip.compress(GAME), "run.bkm": BKM_MATCHED},
             ["--rom", "game.nes.gz", "run.bkm"], converted("run.bkm", "run.bkm.fm2", "game.nes.gz"),
             {"run.bkm.fm2": bkm_fm2_with(BKM_FM2, GAME_MD5)}, 0),
            ("a movie named ./--rom", {"--rom": fixture("typical.bkm")}, ["./--rom"],
             converted("./--rom", "./--rom.fm2"), {"--rom.fm2": BKM_FM2}, 0),
        ]
        self.run_rows(rows)

    def test_which_rom_for_which_movie(self):
        by_md5 = bk2_naming("MD5 " + GAME_MD5.hex())
        without_header = bk2_naming("SHA1 " + hashlib.sha1(GAME[16:]).hexdigest())
        rows = [
            ("a BK2 naming its ROM by FCEUX's MD5, in lower case",
             {"game.nes": GAME, "run.bk2": by_md5},
             ["--rom", "game.nes", "run.bk2"], converted("run.bk2", "run.bk2.fm2", "game.nes"),
             {"run.bk2.fm2": bk2_fm2(by_md5, GAME_MD5)}, 0),
            ("a BK2 naming a header-less ROM", {"game.nes": GAME, "run.bk2": without_header},
             ["--rom", "game.nes", "run.bk2"], converted("run.bk2", "run.bk2.fm2", "game.nes"),
             {"run.bk2.fm2": bk2_fm2(without_header, GAME_MD5)}, 0),
            ("one ROM, another named: warned, its checksum still written",
             {"other.nes": OTHER, "run.bkm": BKM_MATCHED}, ["--rom", "other.nes", "run.bkm"],
             converted("run.bkm", "run.bkm.fm2", "other.nes", NOT_THE_MOVIES),
             {"run.bkm.fm2": bkm_fm2_with(BKM_FM2, OTHER_MD5)}, 0),
            ("one ROM, a movie naming none", {"game.nes": GAME, "run.bkm": bkm_naming(None)},
             ["--rom", "game.nes", "run.bkm"], converted("run.bkm", "run.bkm.fm2", "game.nes"),
             {"run.bkm.fm2": bkm_fm2_with(BKM_FM2, GAME_MD5)}, 0),
            ("two movies, two ROMs, each matched by its hash",
             {"a.bkm": bkm_naming(OTHER_MD5.hex().upper()), "b.bk2": BK2_BY_SHA1,
              "game.nes": GAME, "other.nes": OTHER},
             ["a.bkm", "game.nes", "b.bk2", "other.nes"],
             converted("a.bkm", "a.bkm.fm2", "other.nes")
             + converted("b.bk2", "b.bk2.fm2", "game.nes") + "Converted 2 of 2 movies.\n",
             {"a.bkm.fm2": bkm_fm2_with(BKM_FM2, OTHER_MD5),
              "b.bk2.fm2": bk2_fm2(BK2_BY_SHA1, GAME_MD5)}, 0),
            ("two ROMs, none named: warned, the movie's own checksum",
             {"a.bkm": bkm_naming("00" * 16), "game.nes": GAME, "other.nes": OTHER},
             ["a.bkm", "game.nes", "other.nes"],
             converted("a.bkm", "a.bkm.fm2", None, NONE_IS_THE_MOVIES),
             {"a.bkm.fm2": bkm_fm2_with(BKM_FM2, bytes(16))}, 0),
            ("two ROMs, a movie naming none: no ROM, no warning",
             {"a.bkm": bkm_naming(None), "game.nes": GAME, "other.nes": OTHER},
             ["a.bkm", "game.nes", "other.nes"], converted("a.bkm", "a.bkm.fm2"),
             {"a.bkm.fm2": BKM_FM2}, 0),
            ("a BKM naming its ROM by its SHA1 line, of two ROMs",
             {"run.bkm": bkm_naming_by_sha1(GAME), "other.nes": OTHER, "game.nes": GAME},
             ["run.bkm", "other.nes", "game.nes"], converted("run.bkm", "run.bkm.fm2", "game.nes"),
             {"run.bkm.fm2": bkm_fm2_with(BKM_FM2, GAME_MD5)}, 0),
            ("a BKM's SHA1 naming another ROM than the one given",
             {"run.bkm": bkm_naming_by_sha1(GAME), "other.nes": OTHER},
             ["--rom", "other.nes", "run.bkm"],
             converted("run.bkm", "run.bkm.fm2", "other.nes", NOT_THE_MOVIES),
             {"run.bkm.fm2": bkm_fm2_with(BKM_FM2, OTHER_MD5)}, 0),
            ("a BKM's SHA1 and MD5 lines, the MD5 naming the ROM given",
             {"run.bkm": bkm_naming_by_sha1(OTHER, GAME_MD5.hex()), "game.nes": GAME,
              "third.nes": ines_rom(3)[0]},
             ["run.bkm", "third.nes", "game.nes"], converted("run.bkm", "run.bkm.fm2", "game.nes"),
             {"run.bkm.fm2": bkm_fm2_with(BKM_FM2, GAME_MD5)}, 0),
            ("the same ROM given twice is one ROM", {"none.bk2": bk2_naming(), "game.nes": GAME,
                                                     "copy.nes": GAME},
             ["none.bk2", "game.nes", "copy.nes"], converted("none.bk2", "none.bk2.fm2", "game.nes"),
             {"none.bk2.fm2": bk2_fm2(bk2_naming(), GAME_MD5)}, 0),
            ("the same ROM plain and gzipped, another named: the one ROM's warning",
             {"run.bkm": BKM_MATCHED, "other.nes": OTHER, "other.nes.gz": gzip.compress(OTHER)},
             ["run.bkm", "other.nes", "other.nes.gz"],
             converted("run.bkm", "run.bkm.fm2", "other.nes", NOT_THE_MOVIES),
             {"run.bkm.fm2": bkm_fm2_with(BKM_FM2, OTHER_MD5)}, 0),
            ("--rom given twice: each a ROM", {"other.nes": OTHER, "game.nes": GAME,
                                               "run.bk2": BK2_BY_SHA1},
             ["--rom", "other.nes", "--rom=game.nes", "--rom", "other.nes", "run.bk2"],
             converted("run.bk2", "run.bk2.fm2", "game.nes"),
             {"run.bk2.fm2": bk2_fm2(BK2_BY_SHA1, GAME_MD5), "--rom.fm2": None}, 0),
            ("a gzip of two members, read through both as FCEUX reads it",
             {"game.nes.gz": gzip.compress(GAME[:1000]) + gzip.compress(GAME[1000:]),
              "run.bkm": BKM_MATCHED},
             ["--rom", "game.nes.gz", "run.bkm"],
             converted("run.bkm", "run.bkm.fm2", "game.nes.gz"),
             {"run.bkm.fm2": bkm_fm2_with(BKM_FM2, GAME_MD5)}, 0),
            ("a BKM's bad MD5 still warned, its line not written",
             {"game.nes": GAME, "bad.bkm": fixture("bad-md5.bkm")},
             ["--rom", "game.nes", "bad.bkm"],
             converted("bad.bkm", "bad.bkm.fm2", "game.nes",
                       "Warning: Hex string contains a non-hex digit.\n"),
             {"bad.bkm.fm2": bkm_fm2_with(fixture("bad-md5.fm2"), GAME_MD5)}, 0),
        ]
        self.run_rows(rows)

    def test_refused_roms_convert_nothing(self):
        huge = b"NES\x1a\xff\x01\x00\x08\x00\x0e" + bytes(6)
        unif = b"UNIF" + bytes(28) + b"PRGG" + (4).to_bytes(4, "little") + b"abcd"
        cases = [
            ("missing", "gone.nes", None, CANT_OPEN_ROM),
            ("a folder", "folder.nes", "folder", CANT_OPEN_ROM),
            ("a text", "notes.txt", b"not a ROM at all, just some words", NOT_A_ROM),
            ("shorter than its header", "short.nes", b"NES\x1a\x02\x01", NOT_A_ROM),
            ("more than 64 MiB declared", "huge.nes", huge, NOT_A_ROM),
            ("a UNIF misnumbered", "bad.unf", unif, NOT_A_ROM),
            ("a zip holding no ROM", "set.zip", zipped("notes.txt", b"text"), NOT_A_ROM),
            ("a BK2 given as a ROM", "run.bk2", BK2_BY_SHA1, NOT_A_ROM),
            ("a zip cut short in its directory", "set.zip", zipped("game.nes", GAME)[:-30],
             CANT_OPEN_ROM),
        ]
        for name, rom, data, message in cases:
            with self.subTest(name):
                folder = tempfile.mkdtemp(dir=self.folder)
                if data == "folder":
                    os.mkdir(os.path.join(folder, rom))
                elif data is not None:
                    with open(os.path.join(folder, rom), "wb") as f:
                        f.write(data)
                with open(os.path.join(folder, "a.bkm"), "wb") as f:
                    f.write(BKM_MATCHED)
                # Of several movies, the summary says that none was converted.
                for arguments, summary in ((["--rom", rom, "a.bkm"], ""),
                                           (["--rom=" + rom, "a.bkm", "a.bkm"],
                                            "Converted 0 of 2 movies.\n")):
                    run = run_tool(folder, arguments)
                    self.assertEqual(run.console,
                                     BANNER + "ROM file: %s\n%s" % (rom, message) + summary)
                    self.assertEqual(run.status, 1)
                    self.assertFalse(os.path.exists(os.path.join(folder, "a.bkm.fm2")))

    def test_a_dropped_rom_refused_converts_nothing(self):
        self.put("short.nes", b"NES\x1a\x02\x01")
        self.put("a.bkm", BKM_MATCHED)
        self.put("b.bkm", BKM_MATCHED)
        for arguments, summary in ((["a.bkm", "short.nes"], ""),
                                   (["a.bkm", "b.bkm", "short.nes"], "Converted 0 of 2 movies.\n")):
            run = run_tool(self.folder, arguments)
            self.assertEqual(run.console, BANNER + "ROM file: short.nes\n" + NOT_A_ROM + summary)
            self.assertEqual(run.status, 1)
            self.assertFalse(os.path.exists(self.path("a.bkm.fm2")))

    def test_a_rom_given_as_the_movie(self):
        # A file the program tells is a ROM image is never converted as a movie, whatever its
        # name: nothing is written.
        rows = [
            ("a ROM alone", {"game.nes": GAME}, ["game.nes"],
             "Input file: game.nes\nOutput file: game.nes.fm2\n" + INPUT_IS_ROM,
             {"game.nes.fm2": None}, 1),
            ("a gzipped ROM named as a movie", {"game.bkm": gzip.compress(GAME)}, ["game.bkm"],
             "Input file: game.bkm\nOutput file: game.bkm.fm2\n" + INPUT_IS_ROM,
             {"game.bkm.fm2": None}, 1),
            ("a zipped ROM named as a BK2", {"set.bk2": zipped("game.nes", GAME)}, ["set.bk2"],
             "Input file: set.bk2\nOutput file: set.bk2.fm2\n" + INPUT_IS_ROM,
             {"set.bk2.fm2": None}, 1),
            ("--rom and a ROM as the movie", {"game.nes": GAME, "other.nes": OTHER},
             ["--rom", "game.nes", "other.nes"],
             "Input file: other.nes\nOutput file: other.nes.fm2\n" + INPUT_IS_ROM,
             {"other.nes.fm2": None}, 1),
        ]
        self.run_rows(rows)

    def test_a_dropped_file_named_as_a_rom_is_a_rom(self):
        # Named .nes, .fds, .unf, .unif or .nez, it is a ROM even when it can't be read: never
        # taken for the output.
        self.put("a.bkm", BKM_MATCHED)
        for name in ("gone.nes", "GONE.FDS", "gone.unif"):
            with self.subTest(name):
                run = run_tool(self.folder, ["a.bkm", name])
                self.assertEqual(run.console, BANNER + "ROM file: %s\n" % name + CANT_OPEN_ROM)
                self.assertEqual(run.status, 1)
                self.assertFalse(os.path.exists(self.path(name)))
                self.assertFalse(os.path.exists(self.path("a.bkm.fm2")))

    @posix_only
    def test_a_named_pipe_as_the_rom(self):
        # Only a regular file is opened as a ROM: a named pipe nothing writes to is refused at once.
        os.mkfifo(self.path("game.nes"))
        self.put("a.bkm", BKM_MATCHED)
        run = run_tool(self.folder, ["--rom", "game.nes", "a.bkm"])
        self.assertEqual(run.console, BANNER + "ROM file: game.nes\n" + CANT_OPEN_ROM)
        self.assertEqual(run.status, 1)

    def test_the_rom_alone_asks_for_the_paths(self):
        self.put("game.nes", GAME)
        self.put("run.bkm", BKM_MATCHED)
        run = run_tool(self.folder, ["--rom", "game.nes"], keyboard=b"run.bkm out.fm2\n")
        self.assertEqual(run.console, BANNER + "Input file: Output file: ROM file: game.nes\n"
                         + SUCCESS)
        self.assertEqual(self.read("out.fm2"), bkm_fm2_with(BKM_FM2, GAME_MD5))

    @posix_only
    def test_a_bkm_from_a_pipe_names_no_rom(self):
        # A pipe can't be read twice: the movie's MD5 line is not looked for, so the one ROM
        # given is used without a warning, though the movie names another.
        self.put("other.nes", OTHER)
        run = run_tool(self.folder, ["--rom", "other.nes", "/dev/stdin", "out.fm2"],
                       keyboard=BKM_MATCHED)
        self.assertEqual(run.console, BANNER + converted("/dev/stdin", "out.fm2", "other.nes"))
        self.assertEqual(self.read("out.fm2"), bkm_fm2_with(BKM_FM2, OTHER_MD5))


if __name__ == "__main__":
    support.main()
