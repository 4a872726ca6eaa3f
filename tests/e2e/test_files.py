#!/usr/bin/env python3
"""End-to-end tests. The files of a run: where the output goes and what it may replace, outputs
that fail, standard output as the output, paths beyond ASCII.

Usage: test_files.py --exe PATH [--runner "wine"] [--windows] [--sanitized]
"""

import os
import resource
import subprocess
import threading

from support import *  # noqa: F401,F403 (the suites' shared vocabulary)
import support


class Files(support.Folder):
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

    def test_missing_input_creates_a_missing_output_and_keeps_an_existing_one(self):
        # With no movie to convert, the output is created empty when there is none; an FM2 of an
        # earlier conversion under that name stays as it was, not emptied.
        earlier = fixture("typical.fm2")
        for name, existing, after in [("no output yet", None, b""),
                                      ("an earlier FM2", earlier, earlier),
                                      ("an empty output", b"", b"")]:
            with self.subTest(name):
                if existing is not None:
                    self.put("out.fm2", existing)
                run = run_tool(self.folder, ["missing.bkm", "out.fm2"])
                self.assert_run(run, echoed("missing.bkm", "out.fm2") + CANT_OPEN_INPUT)
                self.assertEqual(self.read("out.fm2"), after)
                os.remove(self.path("out.fm2"))

    @posix_only
    def test_missing_input_ends_a_named_pipe_output(self):
        # The pipe is opened and closed as any output is: its reader sees the end at once
        # instead of waiting for a writer that never comes.
        fifo = self.path("out.fm2")
        os.mkfifo(fifo)
        read = []

        def read_to_the_end():
            with open(fifo, "rb") as pipe:
                read.append(pipe.read())

        reader = threading.Thread(target=read_to_the_end, daemon=True)
        reader.start()
        run = run_tool(self.folder, ["missing.bkm", "out.fm2"])
        reader.join(timeout=10)
        self.assert_run(run, echoed("missing.bkm", "out.fm2") + CANT_OPEN_INPUT)
        self.assertEqual(read, [b""])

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

    def test_existing_output(self):
        # Replaced only when it is empty or an FM2: a second movie dropped with the first, a
        # zip archive that holds no ROM or any other file named by mistake stays as it was, and
        # nothing is written. (A ROM named there is a ROM: the ROM suite.)
        archive = b"PK\x05\x06" + bytes(18)
        device = "NUL" if OPTIONS.windows else "/dev/null"
        cases = [
            ("a movie by another name", "other.txt", fixture("fourscore.bkm"), NOT_AN_FM2),
            ("a zip archive", "photos.zip", archive, NOT_AN_FM2),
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


if __name__ == "__main__":
    support.main()
