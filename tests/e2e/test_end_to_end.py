#!/usr/bin/env python3
"""End-to-end tests: run the built reelwright on fixture movies and compare bytes exactly.

Usage: test_end_to_end.py --exe PATH [--runner "wine"] [--windows]

Every run gets no standard input (so the final wait returns at once), a fresh folder and a
time limit. The FM2 written is compared byte for byte with the fixture beside the movie; the
console text is compared exactly, line ends included, and so is the exit status: 0 after
"Output file written successfully.", 1 after every other outcome.
"""

import argparse
import os
import re
import resource
import signal
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")

BANNER = (
    "-" * 60 + "\n"
    "Reelwright\n"
    "Converts a movie playback file for BizHawk to one for FCEUX.\n"
    "Written by the Reelwright developers.\n" + "-" * 60 + "\n\n"
)
SUCCESS = "Output file written successfully.\n"
CANT_OPEN_INPUT = "Error: Can't open input file.\n"
CANT_OPEN_OUTPUT = "Error: Can't open output file.\n"
SAME_FILE = "Error: The output file is the input file. Choose another output file.\n"
READ_FAILED = "Error: Can't read the input file. The output file is incomplete.\n"
WRITE_FAILED = "Error: Can't write the output file. The output file is incomplete.\n"
VERSION_REJECTED = "Error: .BKM movie version must always be v0.0.1\n"
PLATFORM_REJECTED = "Error: Only NES movies can be converted; this movie is for another system.\n"
SAVESTATE_REJECTED = "Movies that begin with a savestate are not supported."
NOT_AN_FM2 = "Error: The output file exists and is not an FM2 movie. Choose another output file.\n"
OUT_OF_MEMORY = "Error: The movie has a line too long to convert. The output file is incomplete.\n"
NOT_ENOUGH_MEMORY = (
    "Error: Not enough memory to convert the movie. The output file is incomplete.\n"
)
VERSION = "Reelwright 1.2.0\n"
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
# The prompt of the shell's "pause": Windows' own, and Wine's.
WINDOWS_PAUSES = ("Press any key to continue . . . ", "Press any key to continue... ")

OPTIONS = argparse.Namespace(exe=None, runner=[], windows=False, sanitized=False, failing_io=None)


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


class Run:
    """One finished run of the tool: its console text and exit status."""

    def __init__(self, completed):
        self.status = completed.returncode
        self.console = self.text(completed.stdout)
        self.errors = self.text(completed.stderr or b"")

    @staticmethod
    def text(console):
        console = console.decode("utf-8", "replace")
        if OPTIONS.windows:
            # A Windows console ends lines with CR LF, and "pause" adds its own prompt last.
            console = console.replace("\r\n", "\n")
            for pause in WINDOWS_PAUSES:
                if console.endswith(pause):
                    console = console[: -len(pause)]
        return console


def run_tool(folder, arguments, keyboard=None, stdout=None, **popen):
    # The console is captured through files, not pipes: a runner such as Wine may leave
    # background processes that inherit the descriptors, and a pipe would then never end.
    command = OPTIONS.runner + [OPTIONS.exe] + arguments
    with tempfile.TemporaryFile() as console, tempfile.TemporaryFile() as errors:
        completed = subprocess.run(
            command,
            cwd=folder,
            input=keyboard,
            stdin=None if keyboard is not None else subprocess.DEVNULL,
            stdout=console if stdout is None else stdout,
            stderr=errors,
            timeout=120,
            **popen,
        )
        console.seek(0)
        completed.stdout = console.read()
        errors.seek(0)
        completed.stderr = errors.read()
    return Run(completed)


def echoed(input_path, output_path):
    return BANNER + "Input file: %s\nOutput file: %s\n" % (input_path, output_path)


def status_of(outcome):
    """The exit status that goes with a console outcome."""
    return 0 if outcome.endswith(SUCCESS) else 1


def movie_of_frames(count):
    """A BKM movie of `count` frame lines, and the FM2 it converts to."""
    bkm = b"MovieVersion BizHawk v0.0.1\r\nPlatform NES\r\n" + b"|.|...R...A|........|\r\n" * count
    fm2 = b"version 3\r\nport0 1\r\nport1 1\r\n" + b"|0|R......A|........||\r\n" * count
    return bkm, fm2


def posix_only(test):
    """Skips a test of POSIX behaviour (signals, limits, descriptors) for a Windows build."""
    def wrapper(self):
        if OPTIONS.windows:
            self.skipTest("a POSIX case")
        test(self)
    wrapper.__name__ = test.__name__
    return wrapper


class Folder(unittest.TestCase):
    """A fresh folder for each test, with the helpers that put movies in it and check runs."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="reelwright-e2e-")

    def tearDown(self):
        for root, dirs, _ in os.walk(self.folder):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def put(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def assert_run(self, run, console, status=None):
        """The console text exactly, and the exit status that goes with its outcome."""
        self.assertEqual(run.console, console)
        self.assertEqual(run.status, status_of(console) if status is None else status)


class EndToEnd(Folder):
    def test_fixtures(self):
        cases = [
            ("typical", SUCCESS),
            ("imported", SUCCESS),
            ("fourscore", SUCCESS),
            ("line-ends", SUCCESS),
            ("ctrl-z", SUCCESS),
            ("empty", SUCCESS),
            ("bad-md5", "Warning: Hex string contains a non-hex digit.\n" + SUCCESS),
            ("snes", PLATFORM_REJECTED),
            ("savestate", SAVESTATE_REJECTED),
            ("version", VERSION_REJECTED),
        ]
        for name, outcome in cases:
            with self.subTest(name):
                self.put(name + ".bkm", fixture(name + ".bkm"))
                run = run_tool(self.folder, [name + ".bkm", name + ".out.fm2"])
                self.assertEqual(self.read(name + ".out.fm2"), fixture(name + ".fm2"))
                self.assertEqual(self.read(name + ".bkm"), fixture(name + ".bkm"))
                self.assert_run(run, echoed(name + ".bkm", name + ".out.fm2") + outcome)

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
            ("huge-comments", "Error: An entry of the BK2 movie is larger than 16 MiB, which "
                              "no movie's is.\n"),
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

    def test_output_path_from_arguments(self):
        self.put("run.bkm", fixture("typical.bkm"))
        run = run_tool(self.folder, ["run.bkm"])
        self.assert_run(run, echoed("run.bkm", "run.bkm.fm2") + SUCCESS)
        self.assertEqual(self.read("run.bkm.fm2"), fixture("typical.fm2"))

        run = run_tool(self.folder, ["run.bkm", "two", "three"])
        self.assert_run(run, echoed("run.bkm", "two") + SUCCESS)
        self.assertEqual(self.read("two"), fixture("typical.fm2"))
        self.assertFalse(os.path.exists(self.path("three")))

    def test_paths_beyond_ascii(self):
        # Names as users give them: accents and Japanese, and a space (fine as an argument).
        name = "\u30e0\u30fc\u30d3\u30fc \u00e9.bkm"
        self.put(name, fixture("typical.bkm"))
        run = run_tool(self.folder, [name])
        self.assert_run(run, echoed(name, name + ".fm2") + SUCCESS)
        self.assertEqual(self.read(name + ".fm2"), fixture("typical.fm2"))

        typed = "\u00e9t\u00e9.bkm"
        self.put(typed, fixture("fourscore.bkm"))
        keyboard = (typed + "\n\u30e0.fm2\n").encode("utf-8")
        run = run_tool(self.folder, [], keyboard=keyboard)
        self.assert_run(run, BANNER + "Input file: Output file: " + SUCCESS)
        self.assertEqual(self.read("\u30e0.fm2"), fixture("fourscore.fm2"))

    def test_paths_typed_at_the_prompts(self):
        self.put("typed.bkm", fixture("typical.bkm"))
        run = run_tool(self.folder, [], keyboard=b"  typed.bkm\r\n\tout.fm2\n")
        self.assert_run(run, BANNER + "Input file: Output file: " + SUCCESS)
        self.assertEqual(self.read("out.fm2"), fixture("typical.fm2"))

    def test_prompts_when_the_keyboard_gives_nothing(self):
        run = run_tool(self.folder, [], keyboard=b"")
        self.assert_run(run, BANNER + "Input file: Output file: " + CANT_OPEN_INPUT)

    def test_missing_input_still_creates_the_output(self):
        run = run_tool(self.folder, ["missing.bkm", "out.fm2"])
        self.assert_run(run, echoed("missing.bkm", "out.fm2") + CANT_OPEN_INPUT)
        self.assertEqual(self.read("out.fm2"), b"")

    def test_output_that_cannot_be_opened(self):
        self.put("in.bkm", fixture("typical.bkm"))
        os.mkdir(self.path("folder"))
        for output in ["no/such/folder/out.fm2", "folder"]:
            with self.subTest(output):
                run = run_tool(self.folder, ["in.bkm", output])
                self.assert_run(run, echoed("in.bkm", output) + CANT_OPEN_OUTPUT)
        self.assertEqual(self.read("in.bkm"), fixture("typical.bkm"))

    def test_read_only_output(self):
        self.put("in.bkm", fixture("typical.bkm"))
        self.put("locked.fm2", fixture("fourscore.fm2"))
        os.chmod(self.path("locked.fm2"), 0o444)
        popen = {}
        if OPTIONS.windows and os.geteuid() == 0:
            self.skipTest("Wine run as root opens a read-only file for writing")
        if os.geteuid() == 0:
            # Root may write a read-only file: run the tool as the unprivileged user "nobody".
            os.chmod(self.folder, 0o755)
            os.chmod(self.path("in.bkm"), 0o644)
            popen["user"] = 65534
            popen["group"] = 65534
            popen["extra_groups"] = []
        run = run_tool(self.folder, ["in.bkm", "locked.fm2"], **popen)
        self.assert_run(run, echoed("in.bkm", "locked.fm2") + CANT_OPEN_OUTPUT)
        self.assertEqual(self.read("locked.fm2"), fixture("fourscore.fm2"))

    def test_files_that_are_not_movies(self):
        # The tool's own executable: lines are copied or dropped, never a crash or garbage.
        with open(OPTIONS.exe, "rb") as f:
            self.put("program.bkm", f.read())
        run = run_tool(self.folder, ["program.bkm", "out.fm2"])
        outcome = run.console[len(echoed("program.bkm", "out.fm2")) :]
        self.assertIn(outcome, [SUCCESS, VERSION_REJECTED, PLATFORM_REJECTED, SAVESTATE_REJECTED])
        written = self.read("out.fm2")
        self.assertTrue(written.startswith(b"version 3\r\nport0 1\r\nport1 1\r\n"))
        self.assertEqual(written.count(b"\n"), written.count(b"\r\n"))
        self.assertEqual(run.status, status_of(outcome))

    def test_output_naming_the_input_is_refused(self):
        # The movie is named without a movie's extension (its format is told by its bytes), so
        # that each spelling of it as the second argument stays the output.
        movie = fixture("typical.bkm")
        self.put("in.dat", movie)
        os.mkdir(self.path("sub"))
        spellings = ["in.dat", "./in.dat", self.path("in.dat"), "sub/../in.dat"]
        os.symlink("in.dat", self.path("link.dat"))
        os.link(self.path("in.dat"), self.path("hard.dat"))
        spellings += ["link.dat", "hard.dat"]
        if OPTIONS.windows:
            spellings += [".\\in.dat", "sub\\..\\in.dat", "IN.DAT"]
        for output in spellings:
            with self.subTest(output):
                run = run_tool(self.folder, ["in.dat", output])
                self.assert_run(run, echoed("in.dat", output) + SAME_FILE)
                self.assertEqual(self.read("in.dat"), movie)

        # The other way round: the input named through the link.
        run = run_tool(self.folder, ["link.dat", "in.dat"])
        self.assert_run(run, echoed("link.dat", "in.dat") + SAME_FILE)
        self.assertEqual(self.read("in.dat"), movie)

    def test_directory_as_input(self):
        # A folder is an input that can't be opened, on every system, like a missing file.
        os.mkdir(self.path("movies"))
        run = run_tool(self.folder, ["movies", "out.fm2"])
        self.assert_run(run, echoed("movies", "out.fm2") + CANT_OPEN_INPUT)
        self.assertEqual(self.read("out.fm2"), b"")

    def test_full_disk(self):
        if OPTIONS.windows or not os.path.exists("/dev/full"):
            self.skipTest("needs /dev/full")
        self.put("in.bkm", fixture("typical.bkm"))
        run = run_tool(self.folder, ["in.bkm", "/dev/full"])
        self.assert_run(run, echoed("in.bkm", "/dev/full") + WRITE_FAILED)

    def test_input_from_a_pipe(self):
        if OPTIONS.windows:
            self.skipTest("process substitution is a POSIX shell feature")
        movie = fixture("typical.bkm")
        read_end, write_end = os.pipe()

        def feed():
            with os.fdopen(write_end, "wb") as pipe:
                pipe.write(movie)

        writer = threading.Thread(target=feed)
        writer.start()
        pipe_path = "/dev/fd/%d" % read_end
        try:
            run = run_tool(self.folder, [pipe_path, "out.fm2"], pass_fds=[read_end])
        finally:
            os.close(read_end)
            writer.join()
        self.assert_run(run, echoed(pipe_path, "out.fm2") + SUCCESS)
        self.assertEqual(self.read("out.fm2"), fixture("typical.fm2"))

    def test_output_that_is_standard_output(self):
        # The FM2 goes to the file or pipe that standard output is, so the console text goes to
        # standard error, and the output holds exactly the FM2: into a file, appended onto an
        # old FM2 (which the FM2 replaces), through a pipe, and by the file's own name.
        self.put("in.bkm", fixture("typical.bkm"))
        expected = fixture("typical.fm2")
        rows = [("named file", "out.fm2", "wb")]
        if not OPTIONS.windows:
            rows += [("file", "/dev/stdout", "wb"), ("appended", "/dev/stdout", "ab")]
        for name, output, mode in rows:
            with self.subTest(name):
                self.put("out.fm2", expected if mode == "ab" else b"")
                with open(self.path("out.fm2"), mode) as stdout:
                    run = run_tool(self.folder, ["in.bkm", output], stdout=stdout)
                self.assertEqual(self.read("out.fm2"), expected)
                self.assertEqual(run.console, "")
                self.assertEqual(run.errors, echoed("in.bkm", output) + SUCCESS)
                self.assertEqual(run.status, 0)
        if OPTIONS.windows:
            return
        with self.subTest("pipe"):
            completed = subprocess.run(
                [OPTIONS.exe, "in.bkm", "/dev/stdout"], cwd=self.folder,
                stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
            self.assertEqual(completed.stdout, expected)
            self.assertEqual(completed.stderr.decode(), echoed("in.bkm", "/dev/stdout") + SUCCESS)
            self.assertEqual(completed.returncode, 0)

    @posix_only
    def test_outcome_does_not_wait_for_a_stalled_pipe(self):
        # A movie rejected in its first line, from a pipe whose writer then stalls without
        # closing it: the outcome comes at once, without a read the translation no longer needs.
        bkm, _ = movie_of_frames(30_000)
        tool = subprocess.Popen(
            [OPTIONS.exe, "/dev/stdin", "out.fm2"], cwd=self.folder, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE)
        try:
            try:
                tool.stdin.write(b"StartsFromSavestate 1\n" + bkm)
                tool.stdin.flush()
            except BrokenPipeError:
                pass  # the tool had what it needed and stopped reading
            # The pipe stays open: the writer stalls for as long as the test waits.
            status = tool.wait(timeout=30)
            console = tool.stdout.read().decode()
        finally:
            tool.kill()
            tool.wait()
            tool.stdout.close()
            try:
                tool.stdin.close()
            except BrokenPipeError:
                pass
        self.assertEqual(console, echoed("/dev/stdin", "out.fm2") + SAVESTATE_REJECTED)
        self.assertEqual(status, 1)

    def test_closed_standard_input_does_not_hang(self):
        if OPTIONS.windows:
            self.skipTest("a closed standard input is a POSIX case")
        self.put("in.bkm", fixture("empty.bkm"))
        completed = subprocess.run(
            [OPTIONS.exe, "in.bkm", "out.fm2"],
            cwd=self.folder,
            stdin=None,
            stdout=subprocess.PIPE,
            timeout=60,
            preexec_fn=lambda: os.close(0),
        )
        self.assertEqual(completed.returncode, 0)
        self.assertTrue(completed.stdout.decode().endswith(SUCCESS))


    def test_existing_output(self):
        # Replaced only when it is empty or an FM2: a second movie dropped with the first, a
        # ROM or any other file named by mistake stays as it was, and nothing is written.
        rom = b"NES\x1a\x02\x01\x01\x00" + bytes(range(256)) * 64
        device = "NUL" if OPTIONS.windows else "/dev/null"
        cases = [
            ("a movie by another name", "other.txt", fixture("fourscore.bkm"), NOT_AN_FM2),
            ("a ROM", "game.nes", rom, NOT_AN_FM2),
            ("a text that is not an FM2", "notes.txt", b"version 2\r\n", NOT_AN_FM2),
            ("shorter than an FM2's start", "short.fm2", b"versi", NOT_AN_FM2),
            ("an earlier FM2", "old.fm2", fixture("fourscore.fm2"), SUCCESS),
            ("an FM2 that is only begun", "begun.fm2", b"version 3", SUCCESS),
            ("an empty file", "empty.fm2", b"", SUCCESS),
            ("a device", device, None, SUCCESS),
        ]
        self.put("in.bkm", fixture("typical.bkm"))
        for name, output, existing, outcome in cases:
            with self.subTest(name):
                if existing is not None:
                    self.put(output, existing)
                run = run_tool(self.folder, ["in.bkm", output])
                self.assert_run(run, echoed("in.bkm", output) + outcome)
                if existing is not None:
                    kept = existing if outcome == NOT_AN_FM2 else fixture("typical.fm2")
                    self.assertEqual(self.read(output), kept)
                self.assertEqual(self.read("in.bkm"), fixture("typical.bkm"))

    def test_dropping_several_movies(self):
        # Two or more arguments whose second is an existing movie file: every argument is a
        # movie, converted by the one-path rule with every guard of a single conversion; one
        # banner, each movie's lines and outcome, a summary, one status for all.
        typical, fourscore = fixture("typical.bkm"), fixture("fourscore.bkm")
        bk2 = fixture(os.path.join("bk2", "two-pads.bk2"))
        rom = b"NES\x1a" + bytes(range(256))

        def each(movie, outcome):
            return "Input file: %s\nOutput file: %s.fm2\n%s" % (movie, movie, outcome)

        rows = [
            ("two movies", {"first.bkm": typical, "second.bkm": fourscore},
             ["first.bkm", "second.bkm"],
             each("first.bkm", SUCCESS) + each("second.bkm", SUCCESS) + "Converted 2 of 2 movies.\n",
             {"first.bkm.fm2": fixture("typical.fm2"), "second.bkm.fm2": fixture("fourscore.fm2")},
             0),
            ("BKM and BK2, any letter case", {"a.bkm": typical, "B.BK2": bk2}, ["a.bkm", "B.BK2"],
             each("a.bkm", SUCCESS) + each("B.BK2", SUCCESS) + "Converted 2 of 2 movies.\n",
             {"a.bkm.fm2": fixture("typical.fm2"),
              "B.BK2.fm2": fixture(os.path.join("bk2", "two-pads.fm2"))}, 0),
            ("a missing file among them", {"a.bkm": typical, "c.bkm": fourscore},
             ["a.bkm", "c.bkm", "gone.bkm"],
             each("a.bkm", SUCCESS) + each("c.bkm", SUCCESS) + each("gone.bkm", CANT_OPEN_INPUT)
             + "Converted 2 of 3 movies.\n", {"c.bkm.fm2": fixture("fourscore.fm2")}, 1),
            ("a rejected SNES movie among them", {"snes.bkm": fixture("snes.bkm"), "a.bkm": typical},
             ["snes.bkm", "a.bkm"],
             each("snes.bkm", PLATFORM_REJECTED) + each("a.bkm", SUCCESS)
             + "Converted 1 of 2 movies.\n",
             {"snes.bkm.fm2": fixture("snes.fm2"), "a.bkm.fm2": fixture("typical.fm2")}, 1),
            ("an output that is not an FM2", {"a.bkm": typical, "b.bkm": fourscore,
                                              "a.bkm.fm2": rom},
             ["a.bkm", "b.bkm"],
             each("a.bkm", NOT_AN_FM2) + each("b.bkm", SUCCESS) + "Converted 1 of 2 movies.\n",
             {"a.bkm.fm2": rom, "b.bkm.fm2": fixture("fourscore.fm2")}, 1),
            ("the same movie twice", {"a.bkm": typical}, ["a.bkm", "a.bkm"],
             each("a.bkm", SUCCESS) * 2 + "Converted 2 of 2 movies.\n",
             {"a.bkm.fm2": fixture("typical.fm2")}, 0),
            ("the second an existing FM2: an output", {"a.bkm": typical, "out.fm2": b""},
             ["a.bkm", "out.fm2", "ignored.bkm"], "Input file: a.bkm\nOutput file: out.fm2\n" + SUCCESS,
             {"out.fm2": fixture("typical.fm2")}, 0),
            ("the second missing: an output", {"a.bkm": typical}, ["a.bkm", "new.bkm"],
             "Input file: a.bkm\nOutput file: new.bkm\n" + SUCCESS,
             {"new.bkm": fixture("typical.fm2")}, 0),
        ]
        for name, files, arguments, console, outputs, status in rows:
            with self.subTest(name):
                folder = tempfile.mkdtemp(dir=self.folder)
                for file, data in files.items():
                    with open(os.path.join(folder, file), "wb") as f:
                        f.write(data)
                run = run_tool(folder, arguments)
                self.assertEqual(run.console, BANNER + console)
                self.assertEqual(run.status, status)
                for file, data in outputs.items():
                    with open(os.path.join(folder, file), "rb") as f:
                        self.assertEqual(f.read(), data, file)
                for file, data in files.items():
                    with open(os.path.join(folder, file), "rb") as f:
                        self.assertEqual(f.read(), outputs.get(file, data), file)

    def test_a_thousand_movies_dropped(self):
        count = 300 if OPTIONS.windows else 1000  # Windows' command line holds 32,767 characters
        names = ["movie%04d.bkm" % i for i in range(count)]
        for name in names:
            self.put(name, fixture("empty.bkm"))
        run = run_tool(self.folder, names)
        self.assertEqual(run.status, 0)
        self.assertTrue(run.console.endswith("Converted %d of %d movies.\n" % (count, count)))
        self.assertEqual(run.console.count(SUCCESS), count)
        for name in names:
            self.assertEqual(self.read(name + ".fm2"), fixture("empty.fm2"))

    def test_help_and_version(self):
        spellings = ["--help", "-h"] + (["/?"] if OPTIONS.windows else [])
        for spelling in spellings:
            with self.subTest(spelling):
                run = run_tool(self.folder, [spelling])
                self.assertEqual(run.status, 0)
                self.assertTrue(run.console.startswith(VERSION + "Converts a BizHawk movie"))
                for part in ["INPUT.bk2 OUTPUT.fm2", "INPUT.bk2.fm2", ".bkm", ".tasproj", "Exit status: 0",
                             "1 for every other outcome", "README"]:
                    self.assertIn(part, run.console)
                self.assertNotIn("Input file:", run.console)
        run = run_tool(self.folder, ["--version"])
        self.assert_run(run, VERSION, status=0)
        self.assertEqual(os.listdir(self.folder), [], "a file was created")

        # With a second argument, or any other, the arguments are paths as before.
        self.put("--help", fixture("typical.bkm"))
        run = run_tool(self.folder, ["--help", "x.fm2"])
        self.assert_run(run, echoed("--help", "x.fm2") + SUCCESS)
        self.assertEqual(self.read("x.fm2"), fixture("typical.fm2"))
        self.put("-x.bkm", fixture("typical.bkm"))
        run = run_tool(self.folder, ["-x.bkm"])
        self.assert_run(run, echoed("-x.bkm", "-x.bkm.fm2") + SUCCESS)
        self.assertEqual(self.read("-x.bkm.fm2"), fixture("typical.fm2"))

    @posix_only
    def test_output_pipe_closed_early(self):
        # A reader that stops after a kilobyte: the write fails, and that is reported.
        bkm, _ = movie_of_frames(200_000)
        self.put("in.bkm", bkm)
        fifo = self.path("out.fm2")
        os.mkfifo(fifo)

        def read_a_little():
            with open(fifo, "rb") as pipe:
                pipe.read(1000)

        reader = threading.Thread(target=read_a_little)
        reader.start()
        run = run_tool(self.folder, ["in.bkm", "out.fm2"])
        reader.join()
        self.assert_run(run, echoed("in.bkm", "out.fm2") + WRITE_FAILED)

    @posix_only
    def test_file_size_limit(self):
        bkm, fm2 = movie_of_frames(200_000)
        self.put("in.bkm", bkm)
        limit = 1_024_000

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        run = run_tool(self.folder, ["in.bkm", "out.fm2"], preexec_fn=limited)
        self.assert_run(run, echoed("in.bkm", "out.fm2") + WRITE_FAILED)
        self.assertEqual(self.read("out.fm2"), fm2[:limit])

    @posix_only
    def test_console_that_cannot_be_written(self):
        # Standard output closed, or a pipe nobody reads: the movie is converted all the same,
        # and no console text finds its way into a file that takes a closed descriptor's place.
        self.put("in.bkm", fixture("bad-md5.bkm"))

        def close_console():
            os.close(1)

        def close_keyboard_and_console():
            os.close(0)
            os.close(1)

        for name, preexec in [("closed", close_console), ("closed with the keyboard",
                                                          close_keyboard_and_console)]:
            with self.subTest(name):
                completed = subprocess.run([OPTIONS.exe, "in.bkm", "out.fm2"], cwd=self.folder,
                                           stdin=subprocess.DEVNULL, preexec_fn=preexec,
                                           timeout=60)
                self.assertEqual(completed.returncode, 0)
                self.assertEqual(self.read("out.fm2"), fixture("bad-md5.fm2"))
        with self.subTest("a pipe whose reader has gone"):
            read_end, write_end = os.pipe()
            os.close(read_end)
            run = run_tool(self.folder, ["in.bkm", "piped.fm2"], stdout=write_end)
            os.close(write_end)
            self.assertEqual(run.status, 0)
            self.assertEqual(self.read("piped.fm2"), fixture("bad-md5.fm2"))

    @posix_only
    def test_limited_memory(self):
        if OPTIONS.sanitized:
            self.skipTest("a sanitizer reserves more address space than the limit")
        line = 100_000_000
        # A copied line and a subtitle are converted as they are read, so neither needs memory
        # of its length: both convert under a limit far below it, under which a header value
        # of the same length, which is gathered whole, can't be held.
        cases = [
            ("copied line", b"X" * line + b"\r\n", 60_000, SUCCESS),
            ("subtitle", b"subtitle 1 2 3 4 5 " + b"ab " * (line // 3) + b"\r\n", 60_000,
             SUCCESS),
            ("not enough for the line", b"GameName " + b"g" * line + b"\r\n", 60_000,
             OUT_OF_MEMORY),
        ]
        self.check_memory_limits(cases)

    @posix_only
    def test_memory_limits_without_a_long_line(self):
        # A movie of several reads with no long line, under limits from too little to start up
        # to plenty: it is never said to have a long line, and once it converts under a limit
        # it converts under every larger one (a ring or thread that can't be had falls back to
        # the one-thread form).
        if OPTIONS.sanitized:
            self.skipTest("a sanitizer reserves more address space than the limit")
        bkm, fm2 = movie_of_frames(100_000)
        self.put("in.bkm", bkm)
        converted = False
        for kib in range(2_000, 32_001, 1_000):
            with self.subTest(kib=kib):
                def limited():
                    resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))

                try:
                    run = run_tool(self.folder, ["in.bkm", "out.fm2"], preexec_fn=limited)
                except subprocess.SubprocessError:
                    continue  # too little to start the process at all
                if run.status != 0 and not run.console.startswith(BANNER):
                    continue  # too little for the program to start up
                if converted or run.status == 0:
                    self.assert_run(run, echoed("in.bkm", "out.fm2") + SUCCESS)
                    self.assertEqual(self.read("out.fm2"), fm2)
                    converted = True
                else:
                    self.assert_run(run, echoed("in.bkm", "out.fm2") + NOT_ENOUGH_MEMORY)
        self.assertTrue(converted)

    def check_memory_limits(self, cases):
        for name, movie, kib, outcome in cases:
            with self.subTest(name):
                self.put("in.bkm", movie)

                def limited():
                    resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))

                run = run_tool(self.folder, ["in.bkm", "out.fm2"], preexec_fn=limited)
                self.assert_run(run, echoed("in.bkm", "out.fm2") + outcome)
                os.remove(self.path("in.bkm"))
                os.remove(self.path("out.fm2"))

    def readme_loop(self, number):
        """The `number`th code block of the README's section on converting a folder."""
        with open(README, encoding="utf-8") as f:
            readme = f.read()
        section = readme[readme.index("## Converting a folder"):]
        section = section[: section.index("\n## ", 1)]
        blocks = re.findall(r"\n\n((?:    .*\n)+)", section)
        return "\n".join(line[4:] for line in blocks[number].splitlines()) + "\n"

    def test_converting_a_folder_with_the_readme_loop(self):
        # The loop of the README, as it stands there, on a folder holding a good movie and an
        # SNES movie, and for the POSIX shell a link to a movie that is gone.
        self.put("good.bkm", fixture("typical.bkm"))
        self.put("snes.bkm", fixture("snes.bkm"))
        if OPTIONS.windows:
            # The batch file, run by Wine's cmd with the program beside the movies.
            with open(self.path("convert.bat"), "w", newline="\r\n") as f:
                f.write(self.readme_loop(1))
            shutil.copy(OPTIONS.exe, self.path("reelwright.exe"))
            command = OPTIONS.runner + ["cmd", "/c", "convert.bat"]
            expected = "not converted: snes.bkm\n"
            environment = None
        else:
            os.symlink("nowhere.bkm", self.path("gone.bkm"))
            command = ["sh", "-c", self.readme_loop(0)]
            expected = ("not converted (status 1): gone.bkm\n"
                        "not converted (status 1): snes.bkm\n")
            environment = dict(os.environ, PATH=os.path.dirname(OPTIONS.exe) + os.pathsep
                               + os.environ["PATH"])
        with tempfile.TemporaryFile() as console:
            subprocess.run(command, cwd=self.folder, env=environment, stdin=subprocess.DEVNULL,
                           stdout=console, stderr=subprocess.DEVNULL, timeout=120)
            console.seek(0)
            listed = console.read().decode().replace("\r\n", "\n")
        self.assertEqual(listed, expected)
        self.assertEqual(self.read("good.fm2"), fixture("typical.fm2"))

def main(module="__main__"):
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True, help="the reelwright executable")
    parser.add_argument("--runner", default="", help="command that runs the executable, e.g. wine")
    parser.add_argument("--windows", action="store_true", help="the executable is a Windows build")
    parser.add_argument("--sanitized", action="store_true", help="built with AddressSanitizer")
    parser.add_argument("--failing-io", help="the library that makes reads and opens fail")
    options, rest = parser.parse_known_args()
    OPTIONS.exe = os.path.abspath(options.exe)
    OPTIONS.runner = shlex.split(options.runner)
    OPTIONS.windows = options.windows
    OPTIONS.sanitized = options.sanitized
    OPTIONS.failing_io = options.failing_io and os.path.abspath(options.failing_io)
    unittest.main(module=module, argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
