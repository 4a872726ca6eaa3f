#!/usr/bin/env python3
"""The console dialogue at a real terminal, as a person meets it: reelwright runs in tmux,
send-keys types, capture-pane reads the screen.

Usage: test_terminal.py --exe PATH [--runner "wine" --windows]

With --windows the program is a Windows build: Wine gives it the terminal as its console, and
the final wait is the shell's "pause" with its own prompt.
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")
EXE = None
RUNNER = ""
RULE = "-" * 60
BANNER_LINES = [
    RULE,
    "Reelwright",
    "Converts a movie playback file for BizHawk to one for FCEUX.",
    "Written by the Reelwright developers.",
    RULE,
    "",
]
PROMPT = "Press any key to continue . . ."
WINE_PAUSE = "Press any key to continue..."


class Terminal:
    """One tmux session on a private server, running one command in a 100 x 30 window. The
    shell around the command writes its exit status to a file when it ends (tmux may mark the
    pane dead before it has the status)."""

    sessions = 0

    def __init__(self, folder, command):
        Terminal.sessions += 1
        self.socket = "reelwright-test-%d-%d" % (os.getpid(), Terminal.sessions)
        self.status_file = os.path.join(folder, "exit-status")
        wrapped = '%s; echo $? > "%s"; sleep 600' % (command, self.status_file)
        self.tmux("new-session", "-d", "-s", "t", "-x", "100", "-y", "30", "-c", folder,
                  "sh", "-c", wrapped)

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-L", self.socket] + list(arguments), check=True,
                              capture_output=True, text=True).stdout

    def type(self, *keys):
        self.tmux("send-keys", "-t", "t", *keys)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "t")

    def lines(self):
        return [line.rstrip() for line in self.screen().rstrip("\n").split("\n")]

    def wait_for(self, text, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            screen = self.screen()
            if text in screen:
                return screen
            time.sleep(0.05)
        raise AssertionError("%r never appeared; the screen shows:\n%s" % (text, self.screen()))

    def exit_status(self, seconds=20):
        """The program's exit status once it has ended, or None if it is still running."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.is_finished():
                with open(self.status_file) as f:
                    return int(f.read())
            time.sleep(0.05)
        return None

    def is_finished(self):
        try:
            with open(self.status_file) as f:
                return f.read().endswith("\n")
        except FileNotFoundError:
            return False

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


class AtATerminal(unittest.TestCase):
    def setUp(self):
        if shutil.which("tmux") is None:
            self.skipTest("tmux is not installed")
        self.folder = tempfile.mkdtemp(prefix="reelwright-tty-")
        shutil.copy(os.path.join(FIXTURES, "typical.bkm"), os.path.join(self.folder, "movie.bkm"))
        self.terminal = None

    def tearDown(self):
        if self.terminal:
            self.terminal.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, arguments=""):
        self.terminal = Terminal(self.folder, "%s %s %s" % (RUNNER, shlex.quote(EXE), arguments))
        return self.terminal

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def assert_waits_then_exits_on_one_key(self, terminal):
        # Still waiting a moment later: the Enter typed at a prompt did not end the wait.
        time.sleep(0.7)
        self.assertFalse(terminal.is_finished(), "the program stopped waiting by itself")
        terminal.type("x")  # one key, no Enter
        self.assertEqual(terminal.exit_status(), 0)
        self.assertNotIn("x", terminal.lines()[-1], "the key pressed was echoed")

    def test_paths_typed_at_the_prompts(self):
        # Plain names, and names beyond ASCII (read as wide characters at a Windows console).
        cases = [
            ("movie.bkm", "out.fm2", "typical"),
            ("\u30e0\u30fc\u30d3\u30fc.bkm", "\u51fa\u529b.fm2", "fourscore"),
        ]
        for typed_input, typed_output, movie in cases:
            with self.subTest(typed_input):
                shutil.copy(os.path.join(FIXTURES, movie + ".bkm"),
                            os.path.join(self.folder, typed_input))
                terminal = self.start()
                terminal.wait_for("Input file:", seconds=60)
                self.assertEqual(terminal.lines(), BANNER_LINES + ["Input file:"])
                terminal.type(typed_input, "Enter")
                terminal.wait_for("Output file:")
                terminal.type(typed_output, "Enter")
                terminal.wait_for(PROMPT)
                self.assertEqual(terminal.lines(), BANNER_LINES + [
                    "Input file: " + typed_input,
                    "Output file: " + typed_output,
                    "Output file written successfully.",
                    PROMPT,
                ])
                self.assert_waits_then_exits_on_one_key(terminal)
                with open(os.path.join(FIXTURES, movie + ".fm2"), "rb") as f:
                    self.assertEqual(self.read(typed_output), f.read())
                terminal.close()
                os.remove(terminal.status_file)

    def test_paths_from_arguments(self):
        cases = [
            ("movie.bkm", ["Input file: movie.bkm", "Output file: movie.bkm.fm2",
                           "Output file written successfully."]),
            ("missing.bkm out.fm2", ["Input file: missing.bkm", "Output file: out.fm2",
                                     "Error: Can't open input file."]),
        ]
        for arguments, shown in cases:
            with self.subTest(arguments):
                terminal = self.start(arguments)
                terminal.wait_for(PROMPT)
                self.assertEqual(terminal.lines(), BANNER_LINES + shown + [PROMPT])
                self.assert_waits_then_exits_on_one_key(terminal)
                terminal.close()
                os.remove(terminal.status_file)
        self.assertEqual(self.read("out.fm2"), b"")  # created, though the input is missing


def main():
    global EXE, RUNNER, PROMPT
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--runner", default="", help="command that runs the executable, e.g. wine")
    parser.add_argument("--windows", action="store_true", help="the executable is a Windows build")
    options, rest = parser.parse_known_args()
    EXE = os.path.abspath(options.exe)
    RUNNER = options.runner
    if options.windows:
        PROMPT = WINE_PAUSE
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
