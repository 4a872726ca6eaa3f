#!/usr/bin/env python3
"""End-to-end tests. The console: prompts, help and version, standard input closed or empty, a
console that can't be written.

Usage: test_console.py --exe PATH [--runner "wine"] [--windows] [--sanitized]
"""

import os
import subprocess

from support import *  # noqa: F401,F403 (the suites' shared vocabulary)
import support


class Console(support.Folder):
    def test_paths_typed_at_the_prompts(self):
        self.put("typed.bkm", fixture("typical.bkm"))
        run = run_tool(self.folder, [], keyboard=b"  typed.bkm\r\n\tout.fm2\n")
        self.assert_run(run, BANNER + "Input file: Output file: " + SUCCESS)
        self.assertEqual(self.read("out.fm2"), fixture("typical.fm2"))

    def test_prompts_when_the_keyboard_gives_nothing(self):
        run = run_tool(self.folder, [], keyboard=b"")
        self.assert_run(run, BANNER + "Input file: Output file: " + CANT_OPEN_INPUT)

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


if __name__ == "__main__":
    support.main()
