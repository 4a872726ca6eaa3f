#!/usr/bin/env python3
"""reelwright-sync end to end: the program on movies for the test ROM, whose lag is known row by
row (sync_movies.py), each report, exit status and JSON compared with the known answer.

    python3 sync/tests/test_sync.py --exe reelwright-sync --reelwright reelwright --rom lag_test.nes
                                    --fceux-source FCEUX-SOURCE [--runner wine]
"""

import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sync_movies as movies  # noqa: E402

OPTIONS = argparse.Namespace()
IN_SYNC = "in sync with BizHawk's lag record to the last row"
NO_RECORD = "no lag record in the movie: FCEUX's figures only"
WRONG_ROM = "Warning: The ROM file is not the one the movie was recorded with."


def parts(row):
    seconds = int(row / movies_rate() * 100) / 100
    return "parts from BizHawk's run at row %d (%d:%05.2f)" % (row, seconds // 60, seconds % 60)


def movies_rate():
    return 60.0988


class Checked:
    def __init__(self, completed):
        self.status = completed.returncode
        self.out = completed.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
        self.err = completed.stderr.decode("utf-8", "replace")

    def line(self, label):
        for line in self.out.splitlines():
            if line.startswith(label):
                return line[len(label):]
        return None


class SyncTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="reelwright-sync-")
        with open(OPTIONS.rom, "rb") as f:
            self.rom = f.read()
        # Another ROM: the same game with an unused byte of its PRG changed, so it plays alike
        # under another checksum.
        other = bytearray(self.rom)
        other[16 + 0x3000] ^= 0xFF
        self.other_rom = self.file("other.nes", bytes(other))
        self.buttons = movies.random_buttons(600, seed=3)
        self.lag = movies.lag_of(self.buttons)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def file(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def check(self, movie, *options, rom=None):
        completed = subprocess.run(
            OPTIONS.runner + [OPTIONS.exe, *options, "--rom", rom or OPTIONS.rom, movie],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            cwd=self.folder, timeout=300)
        return Checked(completed)

    def check_json(self, movie, *options, rom=None):
        checked = self.check(movie, "--json", *options, rom=rom)
        return checked, json.loads(checked.out)

    def project(self, name, form="bytes", lag=None, buttons=None, sha1=None):
        return self.file(name, movies.project(self.rom, buttons or self.buttons, form,
                                              self.lag if lag is None else lag, sha1))


class Verdicts(SyncTest):
    def test_in_sync_with_both_forms_of_record(self):
        for form in ("bytes", "json"):
            with self.subTest(form=form):
                movie = self.project("in-sync-%s.tasproj" % form, form)
                checked = self.check(movie)
                self.assertEqual(checked.status, 0, checked.out)
                self.assertEqual(checked.line("Verdict: "), IN_SYNC)
                self.assertEqual(checked.line("Rows played: "), "600 of 600, to the movie's end")
                self.assertEqual(checked.line("FCEUX's lag frames: "), str(sum(self.lag)))
                record = "LagLog.json.zst" if form == "json" else "LagLog"
                self.assertEqual(checked.line("BizHawk's lag frames: "),
                                 "%d (%s, 600 rows)" % (sum(self.lag), record))
                self.assertIsNone(checked.line("First row that differs: "))
                self.assertEqual(checked.err, "")

    def test_parts_at_the_row_chosen(self):
        for form, flips in (("bytes", [250]), ("json", [417, 418, 590]), ("bytes", [0])):
            with self.subTest(form=form, flips=flips):
                lag = movies.flipped(self.lag, set(flips))
                movie = self.project("parts.tasproj", form, lag)
                checked = self.check(movie)
                self.assertEqual(checked.status, 1, checked.out)
                self.assertEqual(checked.line("Verdict: "), parts(flips[0]))
                self.assertEqual(checked.line("First row that differs: "),
                                 parts(flips[0])[len("parts from BizHawk's run at "):])
                self.assertEqual(checked.line("Rows that differ: "), str(len(flips)))
                self.assertEqual(checked.line("BizHawk's lag frames: ").split()[0], str(sum(lag)))
                _, report = self.check_json(movie)
                self.assertEqual(report["exitStatus"], 1)
                self.assertEqual(report["bizhawk"]["firstDifferingRow"], flips[0])
                self.assertEqual(report["bizhawk"]["differingRows"], len(flips))
                self.assertEqual(report["verdict"], parts(flips[0]))

    def test_nothing_to_compare_with(self):
        # A record with no rows (saved before TAStudio played the movie), a plain BK2, an FM2.
        fm2 = os.path.join(self.folder, "converted.fm2")
        bk2 = self.project("plain.bk2", "none")
        subprocess.run([OPTIONS.reelwright, "--rom", OPTIONS.rom, bk2, fm2],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        for movie in (self.project("empty-bytes.tasproj", "empty"),
                      self.file("empty-json.tasproj", self.json_project("{}\n{}\n")), bk2, fm2):
            with self.subTest(movie=os.path.basename(movie)):
                checked, report = self.check_json(movie)
                self.assertEqual(checked.status, 0, checked.out)
                self.assertEqual(report["verdict"], NO_RECORD)
                self.assertIsNone(report["bizhawk"])
                self.assertEqual(report["fceuxLagFrames"], sum(self.lag))
                self.assertEqual(report["rowsPlayed"], 600)
                self.assertTrue(report["reachedEnd"])
                self.assertEqual(report["warnings"], [])

    def json_project(self, first_lines):
        import io
        import zipfile
        data = io.BytesIO(movies.project(self.rom, self.buttons, "none"))
        with zipfile.ZipFile(data, "a") as archive:
            archive.writestr("LagLog.json.zst", movies.zstd_frame(first_lines.encode()))
        return data.getvalue()

    def test_text_and_json_agree(self):
        movie = self.project("parts.tasproj", "json", movies.flipped(self.lag, {300}))
        text = self.check(movie)
        checked, report = self.check_json(movie)
        self.assertEqual(checked.status, text.status)
        self.assertEqual(text.line("Verdict: "), report["verdict"])
        self.assertEqual(text.line("FCEUX's lag frames: "), str(report["fceuxLagFrames"]))
        self.assertEqual(text.line("Rows that differ: "), str(report["bizhawk"]["differingRows"]))
        self.assertEqual(report["bizhawk"]["firstDifferingTime"], "0:04.99")


class Refusals(SyncTest):
    def test_a_wrong_rom_is_warned_of_and_played(self):
        fm2 = os.path.join(self.folder, "right.fm2")
        subprocess.run([OPTIONS.reelwright, "--rom", OPTIONS.rom, self.project("p.bk2", "none"),
                        fm2], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        for movie in (fm2, self.project("p.tasproj")):
            with self.subTest(movie=os.path.basename(movie)):
                checked = self.check(movie, rom=self.other_rom)
                self.assertEqual(checked.out.splitlines()[0], WRONG_ROM)
                self.assertEqual(checked.status, 0, checked.out)
                self.assertEqual(checked.line("Rows played: "), "600 of 600, to the movie's end")
                # With the right one, no warning.
                self.assertNotIn(WRONG_ROM, self.check(movie).out)

    def test_what_can_not_be_checked(self):
        text = self.file("notes.txt", b"hello\nthis is not a movie\n")
        fds = self.file("disk.fds", b"FDS\x1a\x01" + bytes(11) + b"\x01*NINTENDO-HVC*" +
                        bytes(65500 - 15))
        missing = os.path.join(self.folder, "missing.bk2")
        cases = [
            (text, OPTIONS.rom, "Error: The movie has no input rows to play.\n"),
            (OPTIONS.rom, OPTIONS.rom, "Error: The input file is an NES ROM image, not a movie.\n"),
            (self.project("p.tasproj"), text,
             "ROM file: %s\nError: The ROM file is not an NES ROM image.\n" % text),
            (missing, OPTIONS.rom, "Error: Can't open input file.\n"),
        ]
        for movie, rom, message in cases:
            with self.subTest(movie=os.path.basename(movie), rom=os.path.basename(rom)):
                checked = self.check(movie, rom=rom)
                self.assertEqual(checked.status, 2)
                self.assertEqual(checked.out, message)
                failed, report = self.check_json(movie, rom=rom)
                self.assertEqual(failed.status, 2)
                self.assertEqual(report, {"error": message.rstrip("\n").splitlines()[-1] if rom
                                          is not text else message.rstrip("\n"),
                                          "exitStatus": 2})
        # An FDS image needs FCEUX's BIOS, which is no file of the check's.
        checked = self.check(self.project("p.tasproj"), rom=fds)
        self.assertEqual(checked.status, 2)
        self.assertTrue(checked.out.startswith("Error: FCEUX can't load the ROM.\n"), checked.out)
        self.assertEqual(os.listdir(self.folder).count("p.tasproj.fm2"), 0)

    def test_usage_errors(self):
        for arguments in ([], ["movie.bk2"], ["--rom", OPTIONS.rom], ["--bogus"],
                          ["--rom", OPTIONS.rom, "--write-best", "x.fm2", "movie.bk2"]):
            with self.subTest(arguments=arguments):
                completed = subprocess.run(OPTIONS.runner + [OPTIONS.exe, *arguments],
                                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                           cwd=self.folder, timeout=60)
                self.assertEqual(completed.returncode, 2)
                self.assertTrue(completed.stdout.startswith(b"Error: "), completed.stdout)
        version = subprocess.run(OPTIONS.runner + [OPTIONS.exe, "--version"],
                                 stdout=subprocess.PIPE, check=True).stdout.decode()
        self.assertRegex(version, r"^reelwright-sync 1\.3\.0 \(FCEUX 2\.6\.5's core")


def png_chunks(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    chunks, at, image = {}, 8, b""
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        at += 12 + size
        if kind == b"IDAT":
            image += body
        else:
            chunks[kind] = body
    return chunks, zlib.decompress(image)


def fceux_palette():
    """The first 64 colours of FCEUX's default palette, from its source (palettes/palettes.h),
    each six bits widened to eight as its P64 does."""
    with open(os.path.join(OPTIONS.fceux_source, "src", "palettes", "palettes.h")) as f:
        text = f.read()
    table = text[text.index("pal palette[512]"):]
    colours = re.findall(r"\{ P64\(0x([0-9A-F]+)\), P64\(0x([0-9A-F]+)\), P64\(0x([0-9A-F]+)\)\}",
                         table)[:64]
    widen = lambda six: ((six << 2) | (six >> 4)) & 0xFF
    return [tuple(widen(int(value, 16)) for value in colour) for colour in colours]


class Pictures(SyncTest):
    def last_read_colour(self, row):
        """The backdrop's colour in the frame of `row`: set by the last row read up to it."""
        for earlier in range(row, -1, -1):
            if earlier >= movies.FIRST_READ_ROW and not self.lag[earlier]:
                return self.buttons[earlier] & 0x3F
        return None

    def test_frames_where_it_parts_and_the_last(self):
        pictures = os.path.join(self.folder, "pictures")
        movie = self.project("parts.tasproj", "bytes", movies.flipped(self.lag, {321}))
        checked, report = self.check_json(movie, "--pictures", pictures)
        names = ["row-320.png", "row-321.png", "row-322.png", "last-row-599.png"]
        self.assertEqual(report["pictures"], [os.path.join(pictures, name) for name in names])
        self.assertEqual(sorted(os.listdir(pictures)), sorted(names))
        palette = fceux_palette()
        for name in names:
            with self.subTest(picture=name):
                chunks, image = png_chunks(os.path.join(pictures, name))
                width, height, depth, kind = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
                self.assertEqual((width, height, depth, kind), (256, 240, 8, 3))
                plte = chunks[b"PLTE"]
                self.assertEqual(len(plte), 256 * 3)
                # FCEUX's frames index its palette from 128 on by the NES's colour numbers.
                for number, colour in enumerate(palette):
                    self.assertEqual(tuple(plte[3 * (128 + number):3 * (128 + number) + 3]), colour)
                row = int(re.search(r"(\d+)", name).group(1))
                # Scan line 3, pixel 1 of the first tile: the backdrop (no filter on its line).
                line = image[3 * 257:4 * 257]
                self.assertEqual(line[0], 0)
                self.assertEqual(line[1 + 1], 128 + self.last_read_colour(row))
                self.assertEqual(line[1 + 0], 128 + 0x12)  # the tile's border, colour 3

    def test_an_existing_file_that_is_no_picture_is_kept(self):
        pictures = os.path.join(self.folder, "pictures")
        os.mkdir(pictures)
        kept = self.file(os.path.join("pictures", "last-row-599.png"), b"my notes")
        checked = self.check(self.project("p.tasproj"), "--pictures", pictures)
        self.assertEqual(checked.status, 0)
        self.assertIn("exists and is not a PNG file: not written.", checked.out)
        with open(kept, "rb") as f:
            self.assertEqual(f.read(), b"my notes")


class Settings(SyncTest):
    def test_try_names_the_setting_that_syncs_and_writes_it(self):
        # BizHawk's run began with RAM that FCEUX fills only with RAMInitOption 1 (or a seed of
        # option 3 that gives the same nibble).
        lag = movies.lag_of(self.buttons, initial_skip=15)
        movie = self.project("ram.tasproj", "bytes", lag)
        best = os.path.join(self.folder, "best.fm2")
        checked = self.check(movie, "--try", "--write-best", best)
        self.assertEqual(checked.status, 1, checked.out)

        def first_difference(skip):
            ours = movies.lag_of(self.buttons, skip)
            differing = [row for row in range(600) if ours[row] != lag[row]]
            return differing[0] if differing else None

        def outcome(skip):
            row = first_difference(skip)
            return "in sync to the last row" if row is None else "parts at " + parts(row)[
                len("parts from BizHawk's run at "):]

        expected = ["  the new PPU: " + outcome(0),
                    "  RAMInitOption 1: " + outcome(15),
                    "  RAMInitOption 2: " + outcome(0)]
        expected += ["  RAMInitOption 3, RAMInitSeed %d: %s" % (seed, outcome(
            movies.initial_skip(3, seed))) for seed in range(1, 9)]
        lines = checked.out.splitlines()
        start = lines.index("Settings tried:")
        self.assertEqual(lines[start + 1:start + 12], expected)
        self.assertEqual(lines[start + 12], "Best: RAMInitOption 1")
        self.assertEqual(checked.line("Written: "), best)
        # The FM2 written is reelwright's with the one field set, and in sync when played.
        converted = os.path.join(self.folder, "converted.fm2")
        subprocess.run([OPTIONS.reelwright, "--rom", OPTIONS.rom, movie, converted],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        with open(converted, "rb") as f:
            ours = f.read().split(b"\n")
        with open(best, "rb") as f:
            written = f.read().split(b"\n")
        self.assertEqual(written, ours[:1] + [b"RAMInitOption 1\r"] + ours[1:])
        _, report = self.check_json(best)
        self.assertEqual(report["fceuxLagFrames"], sum(lag))

    def test_try_needs_a_record_and_writes_no_file_without_a_better_setting(self):
        best = os.path.join(self.folder, "best.fm2")
        checked = self.check(self.project("plain.bk2", "none"), "--try", "--write-best", best)
        self.assertEqual(checked.status, 0)
        self.assertIn("Settings tried: none (--try needs a lag record to compare with)",
                      checked.out)
        checked, report = self.check_json(self.project("p.tasproj"), "--try", "--write-best", best)
        self.assertEqual(checked.status, 0)
        self.assertIsNone(report["best"])
        self.assertEqual(len(report["tried"]), 11)
        self.assertFalse(os.path.exists(best))

    def test_write_best_keeps_a_file_that_is_no_movie(self):
        lag = movies.lag_of(self.buttons, initial_skip=15)
        kept = self.file("notes.fm2", b"my notes")
        checked = self.check(self.project("ram.tasproj", "bytes", lag), "--try", "--write-best",
                             kept)
        self.assertEqual(checked.status, 2)
        self.assertIn("is not an FM2 movie", checked.out)
        with open(kept, "rb") as f:
            self.assertEqual(f.read(), b"my notes")


class Terminal(unittest.TestCase):
    """The progress line, as a person at a terminal sees it (tmux), and never in a pipe."""

    def test_progress_at_a_terminal_only(self):
        if OPTIONS.runner or shutil.which("tmux") is None:
            self.skipTest("needs tmux and a native program")
        folder = tempfile.mkdtemp(prefix="reelwright-sync-tmux-")
        try:
            with open(OPTIONS.rom, "rb") as f:
                rom = f.read()
            movie = os.path.join(folder, "long.tasproj")
            buttons = movies.random_buttons(15000, seed=5)
            with open(movie, "wb") as f:
                f.write(movies.project(rom, buttons))
            session = "reelwright-sync-%d" % os.getpid()
            command = "%s --rom %s %s; echo status $?; sleep 600" % (OPTIONS.exe, OPTIONS.rom, movie)
            subprocess.run(["tmux", "new-session", "-d", "-s", session, "-x", "120", "-y", "30",
                            command], check=True)
            try:
                seen, screen = False, ""
                deadline = time.time() + 120
                while time.time() < deadline:
                    screen = subprocess.run(["tmux", "capture-pane", "-p", "-t", session],
                                            stdout=subprocess.PIPE).stdout.decode()
                    seen = seen or re.search(r"Playing: row \d+ of 15000, \d+ rows a second",
                                             screen) is not None
                    if "status " in screen:
                        break
                    time.sleep(0.2)
                self.assertTrue(seen, screen)
                self.assertIn("status 0", screen)
                self.assertNotIn("Playing: row", screen)  # cleared before the report
                self.assertIn("Verdict: " + IN_SYNC, screen)
            finally:
                subprocess.run(["tmux", "kill-session", "-t", session], stderr=subprocess.DEVNULL)
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--reelwright", required=True)
    parser.add_argument("--rom", required=True)
    parser.add_argument("--fceux-source", required=True)
    parser.add_argument("--runner", default="")
    args, rest = parser.parse_known_args()
    OPTIONS.exe = os.path.abspath(args.exe)
    OPTIONS.reelwright = os.path.abspath(args.reelwright)
    OPTIONS.rom = os.path.abspath(args.rom)
    OPTIONS.fceux_source = args.fceux_source
    OPTIONS.runner = args.runner.split() if args.runner else []
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
