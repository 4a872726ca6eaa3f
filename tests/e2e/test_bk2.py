#!/usr/bin/env python3
"""End-to-end tests of BK2 movies built here: every port arrangement of each core, every line
end, and hostile archives, each with the FM2 it must give written out by hand.

Usage: test_bk2.py --exe PATH [--runner "wine"] [--windows] [--failing-io LIB]
"""

import os
import resource
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "bk2"))

import make_fixtures as bk2  # noqa: E402
import support as e2e  # noqa: E402
from support import *  # noqa: E402,F401,F403 (the suites' shared vocabulary)

NESHAWK = '"$type":"%s"' % bk2.NESHAWK
QUICKNES = '"$type":"%s"' % bk2.QUICKNES
UNPLUGGED = ("Warning: A gamepad of the movie presses buttons on an unplugged port; FM2 can't "
             "play them, so they are dropped.\n")
CONTROL = "Error: The movie uses a control an FM2 movie can't carry: %s.\n"
ONE_PORT = CONTROL % "Four Score on one port"
NOT_ZIP = "Error: The BK2 movie is damaged: it is not a zip archive.\n"
DAMAGED = "Error: The BK2 movie is damaged: its zip archive does not read back as it was written.\n"
LOG_DAMAGED = "Error: The BK2 movie is damaged: its input log does not read back as it was written."
NOT_A_MOVIE = ("Error: The file is a zip archive but not a BizHawk movie: it has no Header.txt or "
               "no Input Log.txt.\n")
CANT_READ = "Error: Can't read the input file.\n"
MEMORY = "Error: Not enough memory to convert the movie.\n"
INCOMPLETE = " The output file is incomplete.\n"


def settings(body):
    return '{"o":{%s}}' % body


def key(console, pads):
    """A LogKey with the console group `console` and gamepads numbered `pads`."""
    return "LogKey:#" + console + "".join("#" + bk2.PAD.format(n) for n in pads)


NESHAWK_CONSOLE, QUICK_CONSOLE = "Power|Reset|", "Reset|Power|"
FOUR = "|..|U.......|.D......|..L.....|...R....|"  # P1 Up, P2 Down, P3 Left, P4 Right
ONE = "|..|U......A|"
TWO = "|..|U......A|.D......|"


def archive_of(header, log, sync=None, line_end="\r\n"):
    entries = [("Header.txt", header.replace("\r\n", line_end)), ("Input Log.txt", log)]
    if sync is not None:
        entries.append(("SyncSettings.json", sync))
    return bk2.archive(entries)


def layout_movie(core, sync, logkey, frames, line_end="\r\n"):
    head = bk2.header(Core=core)
    return archive_of(head, bk2.log(logkey, frames, end=line_end), sync, line_end)


def ports_lines(fourscore, port0, port1):
    return b"fourscore %d\r\nport0 %d\r\nport1 %d\r\nport2 0\r\n" % (fourscore, port0, port1)


def port_layouts():
    """Each core's ports, as its sync settings say, with the FM2 fields and ports they give:
    (name, core, settings, LogKey, frame, outcome, ports, FM2 frame)."""
    # The expected frames are written from what each core names its gamepads: NesHawk's
    # first plugged port holds P1 and its Four Score pads are P1, P2 left and P3, P4
    # right; quickerNES's port 2 always holds P2 and its Four Score pads are P1, P3 on
    # port 1 and P2, P4 on port 2; FM2 takes port 0's first pad, port 1's first, port 0's
    # second, port 1's second.
    def neshawk(left, right, extra=""):
        return settings(NESHAWK + ',"Controls":{"Famicom":false,"NesLeftPort":"%s",'
                        '"NesRightPort":"%s"}%s' % (left, right, extra))

    def quicker(port1, port2):
        return settings(QUICKNES + ',"Port1":%d,"Port2":%d' % (port1, port2))

    def quick(left, right):
        return settings(QUICKNES + ',"LeftPortConnected":%s,"RightPortConnected":%s'
                        % (left, right))

    nes, qn = NESHAWK_CONSOLE, QUICK_CONSOLE
    return [
        # name, core, settings, LogKey, frame, outcome, ports, FM2 frame
        ("NesHawk, two gamepads", "NesHawk", neshawk("ControllerNES", "ControllerNES"),
         key(nes, [1, 2]), TWO, SUCCESS, (0, 1, 1), "|0|...U...A|..D.....||"),
        ("NesHawk, left only", "NesHawk", neshawk("ControllerNES", "UnpluggedNES"),
         key(nes, [1]), ONE, SUCCESS, (0, 1, 0), "|0|...U...A|||"),
        ("NesHawk, right only: P1 on port 1", "NesHawk",
         neshawk("UnpluggedNES", "ControllerNES"), key(nes, [1]), ONE, SUCCESS, (0, 0, 1),
         "|0||...U...A||"),
        ("NesHawk, both unplugged", "NesHawk", neshawk("UnpluggedNES", "UnpluggedNES"),
         key(nes, [1]), ONE, UNPLUGGED + SUCCESS, (0, 0, 0), "|0||||"),
        ("NesHawk, Four Score", "NesHawk", neshawk("FourScore", "FourScore"),
         key(nes, [1, 2, 3, 4]), FOUR, SUCCESS, (1, 1, 1),
         "|0|...U....|.L......|..D.....|R.......||"),
        ("NesHawk, Four Score on the left only", "NesHawk",
         neshawk("FourScore", "UnpluggedNES"), key(nes, [1, 2, 3, 4]), FOUR, ONE_PORT,
         None, None),
        ("NesHawk, Four Score on the right only", "NesHawk",
         neshawk("ControllerNES", "FourScore"), key(nes, [1, 2, 3, 4]), FOUR, ONE_PORT,
         None, None),
        ("NesHawk without Controls: a gamepad on the left", "NesHawk", settings(NESHAWK),
         key(nes, [1]), ONE, SUCCESS, (0, 1, 0), "|0|...U...A|||"),
        ("NesHawk, empty Controls: P2 is unplugged", "NesHawk",
         settings(NESHAWK + ',"Controls":{}'), key(nes, [1, 2]), TWO, UNPLUGGED + SUCCESS,
         (0, 1, 0), "|0|...U...A|||"),
        ("NesHawk, right port alone given: the left is a gamepad", "NesHawk",
         settings(NESHAWK + ',"Controls":{"NesRightPort":"ControllerNES"}'),
         key(nes, [1, 2]), TWO, SUCCESS, (0, 1, 1), "|0|...U...A|..D.....||"),
        ("NesHawk, left port alone given: the right is unplugged", "NesHawk",
         settings(NESHAWK + ',"Controls":{"NesLeftPort":"ControllerNES"}'),
         key(nes, [1, 2]), TWO, UNPLUGGED + SUCCESS, (0, 1, 0), "|0|...U...A|||"),
        ("NesHawk, a Famicom", "NesHawk", settings(NESHAWK + ',"Controls":{"Famicom":true}'),
         key(nes, [1, 2]), TWO, SUCCESS, (0, 1, 1), "|0|...U...A|..D.....||"),
        ("NesHawk, a Famicom with a keyboard", "NesHawk",
         settings(NESHAWK + ',"Controls":{"Famicom":true,'
                            '"FamicomExpPort":"FamilyBasicKeyboard"}'),
         key(nes, [1, 2]), TWO, CONTROL % "FamilyBasicKeyboard", None, None),
        ("settings without a type: from the LogKey", "NesHawk",
         settings('"Controls":{"NesLeftPort":"UnpluggedNES"}'), key(nes, [1]), ONE, SUCCESS,
         (0, 1, 0), "|0|...U...A|||"),
        ("QuickNes, neither field: the left port is connected", "QuickNes", settings(QUICKNES),
         key(qn, [1]), ONE, SUCCESS, (0, 1, 0), "|0|...U...A|||"),
        ("QuickNes, the right port alone given: the left is connected too", "QuickNes",
         settings(QUICKNES + ',"RightPortConnected":true'), key(qn, [1, 2]), TWO, SUCCESS,
         (0, 1, 1), "|0|...U...A|..D.....||"),
        ("QuickNes, neither port", "QuickNes", quick("false", "false"), key(qn, [1]), ONE,
         UNPLUGGED + SUCCESS, (0, 0, 0), "|0||||"),
        ("QuickNes, left", "QuickNes", quick("true", "false"), key(qn, [1]), ONE, SUCCESS,
         (0, 1, 0), "|0|...U...A|||"),
        ("QuickNes, right only: P1 on port 1", "QuickNes", quick("false", "true"),
         key(qn, [1]), ONE, SUCCESS, (0, 0, 1), "|0||...U...A||"),
        ("QuickNes, both", "QuickNes", quick("true", "true"), key(qn, [1, 2]), TWO, SUCCESS,
         (0, 1, 1), "|0|...U...A|..D.....||"),
        ("quickerNES, two gamepads", "quickerNES", quicker(1, 1), key(qn, [1, 2]), TWO,
         SUCCESS, (0, 1, 1), "|0|...U...A|..D.....||"),
        ("quickerNES, port 1 only", "quickerNES", quicker(1, 0), key(qn, [1]), ONE, SUCCESS,
         (0, 1, 0), "|0|...U...A|||"),
        ("quickerNES, port 2 only: P2", "quickerNES", quicker(0, 1), key(qn, [2]), ONE,
         SUCCESS, (0, 0, 1), "|0||...U...A||"),
        ("quickerNES, Port1 missing: a gamepad, and port 2's is P2", "quickerNES",
         settings(QUICKNES + ',"Port2":1'), key(qn, [2]), ONE, SUCCESS, (0, 1, 1),
         "|0|........|...U...A||"),
        ("quickerNES, ports by name", "quickerNES",
         settings(QUICKNES + ',"Port1":"Unplugged","Port2":"Gamepad"'), key(qn, [2]), ONE,
         SUCCESS, (0, 0, 1), "|0||...U...A||"),
        ("quickerNES, Port2 missing", "quickerNES", settings(QUICKNES + ',"Port1":1'),
         key(qn, [1]), ONE, SUCCESS, (0, 1, 0), "|0|...U...A|||"),
        ("quickerNES, Four Score", "quickerNES", quicker(2, 3), key(qn, [1, 2, 3, 4]), FOUR,
         SUCCESS, (1, 1, 1), "|0|...U....|..D.....|.L......|R.......||"),
        # Without a LogKey, the core's own controller on the ports its settings give.
        ("quickerNES, no LogKey, port 2 only: P2", "quickerNES", quicker(0, 1), "LogKey:", ONE,
         SUCCESS, (0, 0, 1), "|0||...U...A||"),
        ("NesHawk, no LogKey, a Four Score: its pads in their own order", "NesHawk",
         neshawk("FourScore", "FourScore"), "LogKey:", "|..|A.......|.B......|..s.....|...S....|",
         SUCCESS, (1, 1, 1), "|0|.......A|.....S..|......B.|....T...||"),
        ("NesHawk, no LogKey, the right port only: P1 on port 1", "NesHawk",
         neshawk("UnpluggedNES", "ControllerNES"), "", ONE, SUCCESS, (0, 0, 1), "|0||...U...A||"),
        ("no Core line, no LogKey, QuickNES settings", None, quicker(0, 1), "LogKey:", ONE,
         SUCCESS, (0, 0, 1), "|0||...U...A||"),
        ("quickerNES, an Arkanoid controller", "quickerNES", quicker(4, 0), key(qn, [1]),
         ONE, CONTROL % "Arkanoid", None, None),
        ("quickerNES, Four Score on port 1 only", "quickerNES", quicker(2, 0),
         key(qn, [1, 2, 3, 4]), FOUR, ONE_PORT, None, None),
        ("no settings, NesHawk, four gamepads", "NesHawk", None, key(nes, [1, 2, 3, 4]),
         FOUR, SUCCESS, (1, 1, 1), "|0|...U....|.L......|..D.....|R.......||"),
        ("no settings, quickerNES, four gamepads", "quickerNES", None, key(qn, [1, 2, 3, 4]),
         FOUR, SUCCESS, (1, 1, 1), "|0|...U....|..D.....|.L......|R.......||"),
        ("no settings, one gamepad", "NesHawk", None, key(nes, [1]), ONE, SUCCESS, (0, 1, 0),
         "|0|...U...A|||"),
        ("settings that are not JSON: from the LogKey", "NesHawk", '{"o":', key(nes, [1, 2]),
         TWO, SUCCESS, (0, 1, 1), "|0|...U...A|..D.....||"),
        ("RegionOverride past an int: the default", "NesHawk",
         neshawk("ControllerNES", "UnpluggedNES", ',"RegionOverride":4294967299'),
         key(nes, [1]), ONE, SUCCESS, (0, 1, 0), "|0|...U...A|||"),
    ]


def long_frames_fm2(count):
    """The FM2 frame lines of bk2.long_frames(count), as FCEUX reads them: each pad's UDLRSsBA
    become RLDUTSBA, and no command."""
    return b"".join(b"|0|...U...A|.......A||\r\n" if i % 3 else b"|0|........|..D.....||\r\n"
                    for i in range(count))


def frame_lines(fm2):
    """The frame lines of an FM2, each with its line end."""
    return b"".join(line + b"\n" for line in fm2.split(b"\n") if line.startswith(b"|"))


def layout_frames(frame):
    """Three frames released, three pressing, three released: the frames after the first are
    converted in runs, and each change breaks in on them (a gamepad on an unplugged port first
    pressing in the middle of a run is still told)."""
    released = "".join(c if c in "|0" else "." for c in frame)
    return [released] * 3 + [frame] * 3 + [released] * 3


class Bk2(e2e.Folder):
    def test_bk2_fixtures(self):
        # Each BK2 fixture (tests/fixtures/bk2/make_fixtures.py) with its console text and
        # status; a converted one's FM2 byte for byte, and for a refused one no output at all:
        # it is refused before the output is opened.
        odd = "Warning: Hex string can't have an odd length.\n"
        unplugged = ("Warning: A gamepad of the movie presses buttons on an unplugged port; "
                     "FM2 can't play them, so they are dropped.\n")
        damaged = ("Error: The BK2 movie is damaged: its zip archive does not read back as it "
                   "was written.\n")
        converted = [
            ("two-pads", SUCCESS), ("stored-descriptors", SUCCESS),
            ("right-port-only", SUCCESS), ("fourscore", SUCCESS), ("quicknes", SUCCESS),
            ("empty-logkey", SUCCESS), ("translated-logkey", SUCCESS),
            ("one-pad-two-fields", SUCCESS), ("unplugged-press", unplugged + SUCCESS),
            ("imported", SUCCESS), ("bad-md5", odd + SUCCESS), ("old-log", SUCCESS),
            ("huge-comments", SUCCESS),
            ("short-frame", "Error: A frame line of the BK2 movie is shorter than its LogKey. "
                            "The output file is incomplete.\n"),
        ]
        refused = [
            ("snes", "Error: Only NES movies can be converted; this movie is for SNES.\n"),
            ("savestate", SAVESTATE_REJECTED), ("core-state", SAVESTATE_REJECTED),
            ("saveram", "Error: Movies that begin with SaveRAM are not supported.\n"),
            ("dendy", "Error: The movie is for a Dendy, which an FM2 movie can't say.\n"),
            ("zapper", "Error: The movie uses a control an FM2 movie can't carry: Zapper.\n"),
            ("fds", "Error: The movie uses a control an FM2 movie can't carry: FDS Eject.\n"),
            ("damaged-crc", damaged), ("truncated", damaged),
            ("not-a-movie", "Error: The file is a zip archive but not a BizHawk movie: it has "
                            "no Header.txt or no Input Log.txt.\n"),
            ("zip64", "Error: The BK2 movie is a zip64 archive, which can't be read.\n"),
            ("encrypted", "Error: The BK2 movie is encrypted, which can't be read.\n"),
            ("bzip2", "Error: The BK2 movie is compressed in a way that can't be read (only "
                      "stored and deflate can).\n"),
        ]
        for name, outcome in converted + refused:
            with self.subTest(name):
                movie = fixture(os.path.join("bk2", name + ".bk2"))
                self.put("in.bk2", movie)
                run = run_tool(self.folder, ["in.bk2", "out.fm2"])
                self.assert_run(run, echoed("in.bk2", "out.fm2") + outcome)
                if (name, outcome) in converted:
                    self.assertEqual(self.read("out.fm2"), fixture(os.path.join("bk2", name + ".fm2")))
                    os.remove(self.path("out.fm2"))
                else:
                    self.assertFalse(os.path.exists(self.path("out.fm2")))
                self.assertEqual(self.read("in.bk2"), movie)

    def test_bk2_log_damaged_part_way(self):
        # A CRC-32 that does not hold is found at the end of the log: the frames of the blocks
        # before it are written, and the outcome says the output is incomplete.
        self.put("in.bk2", fixture(os.path.join("bk2", "log-damaged.bk2")))
        run = run_tool(self.folder, ["in.bk2", "out.fm2"])
        self.assert_run(run, echoed("in.bk2", "out.fm2") + "Error: The BK2 movie is damaged: its "
                        "input log does not read back as it was written. The output file is "
                        "incomplete.\n")
        written = self.read("out.fm2")
        self.assertTrue(written.startswith(b"version 3\r\n"))
        self.assertIn(b"|0|...U...A|.......A||\r\n", written)

    def test_bk2_with_one_path(self):
        # Dropped on the program: run.bk2 gives run.bk2.fm2, with the same guards as a BKM.
        self.put("run.bk2", fixture(os.path.join("bk2", "two-pads.bk2")))
        run = run_tool(self.folder, ["run.bk2"])
        self.assert_run(run, echoed("run.bk2", "run.bk2.fm2") + SUCCESS)
        self.assertEqual(self.read("run.bk2.fm2"), fixture(os.path.join("bk2", "two-pads.fm2")))
        self.put("other.bk2", fixture(os.path.join("bk2", "fourscore.bk2")))
        self.put("notes.txt", b"notes\r\n")
        run = run_tool(self.folder, ["other.bk2", "notes.txt"])
        self.assert_run(run, echoed("other.bk2", "notes.txt") + NOT_AN_FM2)

    @posix_only
    def test_bk2_from_a_pipe(self):
        movie = fixture(os.path.join("bk2", "two-pads.bk2"))
        completed = subprocess.run([OPTIONS.exe, "/dev/stdin", "out.fm2"], cwd=self.folder,
                                   input=movie, capture_output=True, timeout=60)
        self.assertEqual(completed.stdout.decode(), echoed("/dev/stdin", "out.fm2") +
                         "Error: A BK2 movie can't be read from a pipe or a device. Convert it "
                         "from a file.\n")
        self.assertEqual(completed.returncode, 1)
        self.assertFalse(os.path.exists(self.path("out.fm2")))

    def convert(self, movie, name="in.bk2"):
        self.put(name, movie)
        return run_tool(self.folder, [name, "out.fm2"])

    def test_port_layouts(self):
        for name, core, sync, logkey, frame, outcome, ports, fm2_frame in port_layouts():
            with self.subTest(name):
                frames = layout_frames(frame)
                run = self.convert(layout_movie(core, sync, logkey, frames))
                self.assert_run(run, echoed("in.bk2", "out.fm2") + outcome)
                if ports is None:
                    self.assertFalse(os.path.exists(self.path("out.fm2")))
                    continue
                written = self.read("out.fm2")
                self.assertIn(ports_lines(*ports), written)
                expected = layout_frames(fm2_frame)
                self.assertTrue(written.endswith("".join(f + "\r\n" for f in expected).encode()),
                                written)
                self.assertIn(b"palFlag 0\r\n", written)
                os.remove(self.path("out.fm2"))

    def test_region(self):
        # RegionOverride 2 is PAL and 3 a Dendy; a number beyond an int is absent, whatever its
        # low bits say.
        def movie(region):
            sync = settings(NESHAWK + ',"RegionOverride":%s' % region)
            return layout_movie("NesHawk", sync, key(NESHAWK_CONSOLE, [1]), [ONE])

        for region, outcome, pal in [("2", SUCCESS, 1), ("4294967298", SUCCESS, 0),
                                     ("3", "Error: The movie is for a Dendy, which an FM2 movie "
                                           "can't say.\n", None)]:
            with self.subTest(region):
                run = self.convert(movie(region))
                self.assert_run(run, echoed("in.bk2", "out.fm2") + outcome)
                if pal is not None:
                    self.assertIn(b"palFlag %d\r\n" % pal, self.read("out.fm2"))
                    os.remove(self.path("out.fm2"))

    def test_line_ends(self):
        # Header, log and comments with CR LF, LF or CR alone: BizHawk reads each as a line end.
        # The last frames are converted in runs, whatever the line ends.
        frames = ["|P.|U......A|........|", "|.r|........|.D......|"] + \
            ["|..|...R....|........|"] * 5 + ["|..|........|......BA|"] * 3
        expected = (b"|2|...U...A|........||\r\n|1|........|..D.....||\r\n"
                    + b"|0|R.......|........||\r\n" * 5 + b"|0|........|......BA||\r\n" * 3)
        sync = settings(NESHAWK + ',"Controls":{"NesLeftPort":"ControllerNES",'
                                  '"NesRightPort":"ControllerNES"}')
        for name, end in [("CR LF", "\r\n"), ("LF", "\n"), ("CR", "\r"), ("LF CR", "\n\r")]:
            with self.subTest(name):
                log = bk2.log(key(NESHAWK_CONSOLE, [1, 2]), frames, end=end)
                movie = bk2.archive([("Header.txt", bk2.header().replace("\r\n", end)),
                                     ("Input Log.txt", log), ("SyncSettings.json", sync),
                                     ("Comments.txt", end.join(["first", "second"]))])
                run = self.convert(movie)
                self.assert_run(run, echoed("in.bk2", "out.fm2") + SUCCESS)
                written = self.read("out.fm2")
                self.assertIn(b"romFilename Example Quest\r\n", written)
                self.assertIn(b"comment first\r\ncomment second\r\n", written)
                self.assertTrue(written.endswith(expected), written)

    def test_files_that_are_not_bk2_movies(self):
        # What begins with "PK" is a zip archive; a file named as a BK2 movie that is not one
        # is refused; an empty file of any other name is still an empty BKM movie.
        empty_zip = b"PK\x05\x06" + bytes(18)
        cases = [
            ("empty.bk2", b"", NOT_ZIP),
            ("empty.TASPROJ", b"", NOT_ZIP),
            ("text.Bk2", b"MovieVersion BizHawk v0.0.1\r\n", NOT_ZIP),
            ("pk.bk2", b"PK", DAMAGED),
            ("pk3.bk2", b"PK\x03", DAMAGED),
            ("pk.bkm", b"PK\x03", DAMAGED),
            ("empty-zip.bk2", empty_zip, NOT_A_MOVIE),
        ]
        for name, data, outcome in cases:
            with self.subTest(name):
                self.put("old.fm2", b"version 3\r\nkept\r\n")
                self.put(name, data)
                run = run_tool(self.folder, [name, "old.fm2"])
                self.assert_run(run, echoed(name, "old.fm2") + outcome)
                self.assertEqual(self.read("old.fm2"), b"version 3\r\nkept\r\n")
        with self.subTest("an empty BKM"):
            run = self.convert(b"", "empty.bkm")
            self.assert_run(run, echoed("empty.bkm", "out.fm2") + SUCCESS)
            self.assertEqual(self.read("out.fm2"), b"version 3\r\nport0 1\r\nport1 1\r\n")

    def test_hostile_settings(self):
        # Settings nested deeper or holding more values than any real ones are absent: the
        # LogKey's gamepads decide (two here, where the settings would plug the right port
        # alone).
        def movie(extra):
            sync = settings(NESHAWK + ',"Controls":{"NesLeftPort":"UnpluggedNES",'
                                      '"NesRightPort":"ControllerNES"}') [:-1] + extra + "}"
            return layout_movie("NesHawk", sync, key(NESHAWK_CONSOLE, [1, 2]), [TWO])

        # The settings above hold 6 values and nest 2 deep.
        cases = [
            ("32 deep", ',"x":' + "[" * 31 + "]" * 31, (0, 0, 1)),
            ("33 deep", ',"x":' + "[" * 32 + "]" * 32, (0, 1, 1)),
            ("4,096 values", ',"x":[' + ",".join(["1"] * 4089) + "]", (0, 0, 1)),
            ("4,097 values", ',"x":[' + ",".join(["1"] * 4090) + "]", (0, 1, 1)),
        ]
        for name, extra, ports in cases:
            with self.subTest(name):
                run = self.convert(movie(extra))
                self.assertEqual(run.status, 0, run.console)
                self.assertIn(ports_lines(*ports), self.read("out.fm2"))

    def test_end_record_in_the_archive_comment(self):
        # An end record's signature inside the archive's comment is not the archive's end.
        movie = bytearray(layout_movie("NesHawk", None, key(NESHAWK_CONSOLE, [1]), [ONE]))
        comment = b"see PK\x05\x06" + b"\xff" * 18
        movie[-2:] = len(comment).to_bytes(2, "little")
        run = self.convert(bytes(movie) + comment)
        self.assert_run(run, echoed("in.bk2", "out.fm2") + SUCCESS)
        self.assertTrue(self.read("out.fm2").endswith(b"|0|...U...A|||\r\n"))

    def test_names_in_messages_are_cut(self):
        # A control's name is cut at 64 bytes, at the start of a UTF-8 character.
        name = "x" + "Ж" * 50
        logkey = "LogKey:#Power|Reset|%s|#" % name + bk2.PAD.format(1)
        run = self.convert(layout_movie("NesHawk", None, logkey, ["|...|........|"]))
        self.assert_run(run, echoed("in.bk2", "out.fm2") + "Error: The movie uses a control an "
                        "FM2 movie can't carry: x" + "Ж" * 31 + "....\n")

    def test_long_lines_of_the_log(self):
        # A LogKey longer than any real one is damage; a frame line is read as far as its
        # LogKey's controls go, whatever follows.
        long_key = key(NESHAWK_CONSOLE, [1]) + "P1 Turbo|" * 600
        cases = [
            ("a LogKey of 5 KiB", long_key, [ONE], LOG_DAMAGED + "\n", None),
            ("a LogKey with 1 MB of blanks", key(NESHAWK_CONSOLE, [1]) + " " * 1_000_000,
             [ONE], LOG_DAMAGED + "\n", None),
            ("a frame line with 1 MB after its controls", key(NESHAWK_CONSOLE, [1]),
             [ONE + "x" * 1_000_000, ONE], SUCCESS, b"|0|...U...A|||\r\n" * 2),
        ]
        for name, logkey, frames, outcome, fm2_frames in cases:
            with self.subTest(name):
                run = self.convert(layout_movie("NesHawk", None, logkey, frames))
                self.assert_run(run, echoed("in.bk2", "out.fm2") + outcome)
                if fm2_frames is None:
                    self.assertFalse(os.path.exists(self.path("out.fm2")))
                else:
                    self.assertTrue(self.read("out.fm2").endswith(fm2_frames))

    def test_long_logs_alone_and_dropped_together(self):
        # Deflated logs long enough for ISA-L's inflate where the system has it: one of 700 KB
        # alone (its start, where the LogKey is found, inflated with zlib), then movies dropped
        # together whose logs come, by the last, to the bytes from which a run loads ISA-L.
        # Every frame line as FCEUX reads it: the pads' UDLRSsBA become RLDUTSBA.
        with self.subTest("alone"):
            run = self.convert(bk2.movie(frames=bk2.long_frames(30_000)))
            self.assert_run(run, echoed("in.bk2", "out.fm2") + SUCCESS)
            self.assertEqual(frame_lines(self.read("out.fm2")), long_frames_fm2(30_000))
        with self.subTest("dropped together"):
            counts = {"a.bk2": 2_000, "b.bk2": 6_000, "c.bk2": 6_000, "d.bk2": 6_000, "e.bk2": 6_000}
            for name, count in counts.items():
                self.put(name, bk2.movie(frames=bk2.long_frames(count)))
            run = run_tool(self.folder, list(counts))
            self.assertEqual(run.status, 0, run.console)
            for name, count in counts.items():
                self.assertEqual(frame_lines(self.read(name + ".fm2")), long_frames_fm2(count),
                                 name)

    def test_long_logs_whose_reads_end_in_a_cr(self):
        # Logs of 700 KB with a CR alone, or LF then CR, ending each line: read 64 KiB at a
        # time, some read ends in the CR of a frame line (a junk line before the LogKey, of each
        # length a line has, moves where the reads end), and the line is ended all the same,
        # once. Every frame line as FCEUX reads it.
        count = 30_000
        for end in ("\r", "\n\r"):
            line = len(bk2.long_frames(1)[0]) + len(end)
            for junk in range(line):
                with self.subTest(end=repr(end), junk=junk):
                    log = "x" * junk + end + bk2.log(bk2.KEY_TWO, bk2.long_frames(count), end=end)
                    run = self.convert(bk2.archive([("Header.txt", bk2.header()),
                                                    ("Input Log.txt", log)]))
                    self.assert_run(run, echoed("in.bk2", "out.fm2") + SUCCESS)
                    self.assertEqual(frame_lines(self.read("out.fm2")), long_frames_fm2(count))

    def test_log_damaged_where_a_frame_line_is_cut(self):
        # A stored log whose frame line was cut by a LF after its CRC-32 was taken: the short
        # line is the damage, found once the rest of the log is checked.
        frames = bk2.long_frames(30_000)
        movie = bytearray(bk2.movie(frames=frames, method=zipfile.ZIP_STORED))
        at = movie.index(b"|..|U......A|", len(movie) // 2)
        movie[at + 6] = ord("\n")
        run = self.convert(bytes(movie))
        self.assert_run(run, echoed("in.bk2", "out.fm2") + LOG_DAMAGED + INCOMPLETE)

    @e2e.posix_only
    def test_memory_is_flat_whatever_the_log_holds(self):
        # Under an address-space limit far below each line's length: lines before the LogKey,
        # a first frame line's characters past its controls, sync settings of millions of
        # values, a blank comment line and a subtitle's message are never held.
        if OPTIONS.sanitized:
            self.skipTest("a sanitizer reserves more address space than the limit")
        big = 100_000_000
        logkey = key(NESHAWK_CONSOLE, [1])
        cases = [
            ("a junk line before the LogKey",
             archive_of(bk2.header(), "x" * big + "\r\n" + bk2.log(logkey, [ONE])), SUCCESS),
            ("a first frame line with 100 MB past its controls",
             archive_of(bk2.header(), bk2.log(logkey, [ONE + "." * big, ONE])), SUCCESS),
            ("sync settings of 16 MB",
             archive_of(bk2.header(), bk2.log(logkey, [ONE]), "[" + "1," * 8_000_000 + "1]"),
             SUCCESS),
            ("sync settings of 16 MiB of [",
             archive_of(bk2.header(), bk2.log(logkey, [ONE]), "[" * (16 << 20)), SUCCESS),
            ("a comment line of 100 MB of blanks",
             bk2.archive([("Header.txt", bk2.header()), ("Input Log.txt", bk2.log(logkey, [ONE])),
                          ("Comments.txt", " \t" * (big // 2) + "\r\nlast\r\n")]), SUCCESS),
            ("a subtitle of 100 MB",
             bk2.archive([("Header.txt", bk2.header()), ("Input Log.txt", bk2.log(logkey, [ONE])),
                          ("Subtitles.txt", "subtitle 1 0 0 60 FF a" + "  b" * (big // 3))]),
             SUCCESS),
        ]
        for name, movie, outcome in cases:
            with self.subTest(name):
                self.put("in.bk2", movie)

                def limited():
                    resource.setrlimit(resource.RLIMIT_AS, (60_000 * 1024, 60_000 * 1024))

                run = run_tool(self.folder, ["in.bk2", "out.fm2"], preexec_fn=limited)
                self.assert_run(run, echoed("in.bk2", "out.fm2") + outcome)
                self.assertTrue(self.read("out.fm2").endswith(b"|0|...U...A|||\r\n"))

    def failing(self, arguments, **environment):
        if OPTIONS.failing_io is None:
            self.skipTest("no library to make reads and opens fail in this build")
        env = dict(os.environ, LD_PRELOAD=OPTIONS.failing_io, **environment)
        return run_tool(self.folder, arguments, env=env)

    def test_failing_reads_and_opens(self):
        # A read that fails, or an open short of memory, is told as such, and never costs an
        # FM2 that was there: the format is known before the output is opened.
        old = b"version 3\r\nkept\r\n"
        movie = layout_movie("NesHawk", None, key(NESHAWK_CONSOLE, [1]), [ONE])
        cases = [
            ("the BK2's first read", "in.bk2", movie, {"REELWRIGHT_FAIL_READ": "in.bk2:1"},
             CANT_READ),
            ("a small BK2 read whole", "in.bk2", movie, {"REELWRIGHT_FAIL_READ": "in.bk2:2"},
             CANT_READ),
            ("a BKM opened short of memory", "in.bkm", e2e.fixture("typical.bkm"),
             {"REELWRIGHT_FAIL_OPEN": "in.bkm"}, MEMORY),
            ("the existing output's first bytes", "in.bk2", movie,
             {"REELWRIGHT_FAIL_READ": "old.fm2:1"},
             "Error: The output file exists and can't be read to see whether it is an FM2 "
             "movie. Choose another output file.\n"),
        ]
        for name, movie_name, data, environment, outcome in cases:
            with self.subTest(name):
                self.put(movie_name, data)
                self.put("old.fm2", old)
                run = self.failing([movie_name, "old.fm2"], **environment)
                self.assert_run(run, echoed(movie_name, "old.fm2") + outcome)
                self.assertEqual(self.read("old.fm2"), old)

    def test_failing_read_part_way(self):
        # A read that fails once the output is open says that the output is incomplete.
        frames = bk2.long_frames(300_000)
        movie = bk2.movie(frames=frames, method=zipfile.ZIP_STORED)
        self.assertGreater(len(movie), 1 << 20)  # read at random places, not whole
        self.put("in.bk2", movie)
        run = self.failing(["in.bk2", "out.fm2"], REELWRIGHT_FAIL_READ="in.bk2:12")
        self.assert_run(run, echoed("in.bk2", "out.fm2") + CANT_READ[:-1] + INCOMPLETE)

    @e2e.posix_only
    def test_standard_output_as_the_output_at_the_prompts(self):
        # The paths typed at the prompts name standard output: the banner and prompts go to
        # standard error with the rest, and the output holds the FM2 alone.
        self.put("in.bk2", bk2.fixtures()["two-pads.bk2"])
        expected = e2e.fixture(os.path.join("bk2", "two-pads.fm2"))
        prompts = e2e.BANNER + "Input file: Output file: "
        with self.subTest("a pipe"):
            completed = subprocess.run([OPTIONS.exe], cwd=self.folder, input=b"in.bk2 /dev/stdout\n",
                                       capture_output=True, timeout=60)
            self.assertEqual(completed.stdout, expected)
            self.assertEqual(completed.stderr.decode(), prompts + SUCCESS)
            self.assertEqual(completed.returncode, 0)
        with self.subTest("the file standard output was redirected to"):
            with open(self.path("o.fm2"), "wb") as stdout:
                completed = subprocess.run([OPTIONS.exe], cwd=self.folder, input=b"in.bk2 o.fm2\n",
                                           stdout=stdout, stderr=subprocess.PIPE, timeout=60)
            self.assertEqual(self.read("o.fm2"), expected)
            self.assertEqual(completed.stderr.decode(), prompts + SUCCESS)
        with self.subTest("another file: the console stays on standard output"):
            completed = subprocess.run([OPTIONS.exe], cwd=self.folder, input=b"in.bk2 p.fm2\n",
                                       capture_output=True, timeout=60)
            self.assertEqual(completed.stdout.decode(), prompts + SUCCESS)
            self.assertEqual(self.read("p.fm2"), expected)


if __name__ == "__main__":
    e2e.main()
