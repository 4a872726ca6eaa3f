#!/usr/bin/env python3
"""End-to-end tests. BKM movies: the fixtures byte for byte, files that are not movies, movies from
pipes, and lines and movies under memory limits.

Usage: test_bkm.py --exe PATH [--runner "wine"] [--windows] [--sanitized]
"""

import os
import resource
import subprocess
import threading

from support import *  # noqa: F401,F403 (the suites' shared vocabulary)
import support


class Bkm(support.Folder):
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
                # The console first: a run that failed to start says so there.
                self.assert_run(run, echoed(name + ".bkm", name + ".out.fm2") + outcome)
                self.assertEqual(self.read(name + ".out.fm2"), fixture(name + ".fm2"))
                self.assertEqual(self.read(name + ".bkm"), fixture(name + ".bkm"))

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


if __name__ == "__main__":
    support.main()
