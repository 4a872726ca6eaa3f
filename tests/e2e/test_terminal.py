#!/usr/bin/env python3
"""The console dialogue at a real terminal, as a person meets it: reelwright runs in tmux,
send-keys types, capture-pane reads the screen.

Usage: test_terminal.py --exe PATH [--runner "wine" --windows]

With --windows the program is a Windows build: Wine gives it the terminal as its console, and
the final wait reads a key from it.
"""

import argparse
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")
EXE = None
RUNNER = ""
WINDOWS = False
RULE = "-" * 60
BANNER_LINES = [
    RULE,
    "Reelwright",
    "Converts a movie playback file for BizHawk to one for FCEUX.",
    "Written by the Reelwright developers.",
    RULE,
    "",
]
# The final wait's prompt, the shell's "pause"'s text on every system.
PROMPT = "Press any key to continue . . ."


class Terminal:
    """One tmux session on a private server, running one command in a 100 x 30 window. The
    shell around the command writes the terminal's settings and then its exit status to files
    when it ends (tmux may mark the pane dead before it has the status), and then reads one
    line, as the shell prompt after the program would, into a third file: whatever the program
    left unread in the terminal's input comes first in that line."""

    sessions = 0

    def __init__(self, folder, command):
        Terminal.sessions += 1
        self.socket = "reelwright-test-%d-%d" % (os.getpid(), Terminal.sessions)
        self.status_file = os.path.join(folder, "exit-status")
        self.settings_file = os.path.join(folder, "terminal-settings")
        self.next_line_file = os.path.join(folder, "next-line")
        wrapped = ('%s; status=$?; stty -a > "%s"; echo $status > "%s"; '
                   'IFS= read -r line; printf %%s "$line" > "%s"; sleep 600'
                   % (command, self.settings_file, self.status_file, self.next_line_file))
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

    def next_line(self, seconds=20):
        """The line the shell read after the program ended: type a line end first."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if os.path.exists(self.next_line_file):
                time.sleep(0.1)
                with open(self.next_line_file, "rb") as f:
                    return f.read()
            time.sleep(0.05)
        raise AssertionError("the shell read no line after the program")

    def program_pid(self):
        """The process the shell in the pane started: the program itself."""
        shell = int(self.tmux("display-message", "-p", "-t", "t", "#{pane_pid}"))
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open("/proc/%s/stat" % entry) as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                if int(fields[1]) == shell:
                    return int(entry)
        raise AssertionError("the program is not running")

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

    def finish(self, terminal):
        """Ends a terminal of one case of a table, so the next case starts afresh."""
        terminal.close()
        for written in [terminal.status_file, terminal.settings_file, terminal.next_line_file]:
            if os.path.exists(written):
                os.remove(written)

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def assert_waits_then_exits_on_one_key(self, terminal, status=0):
        # Still waiting a moment later: the Enter typed at a prompt did not end the wait.
        time.sleep(0.7)
        self.assertFalse(terminal.is_finished(), "the program stopped waiting by itself")
        terminal.type("x")  # one key, no Enter
        self.assertEqual(terminal.exit_status(), status)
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
                self.finish(terminal)

    def test_paths_from_arguments(self):
        cases = [
            ("movie.bkm", ["Input file: movie.bkm", "Output file: movie.bkm.fm2",
                           "Output file written successfully."], 0),
            ("missing.bkm out.fm2", ["Input file: missing.bkm", "Output file: out.fm2",
                                     "Error: Can't open input file."], 1),
        ]
        for arguments, shown, status in cases:
            with self.subTest(arguments):
                terminal = self.start(arguments)
                terminal.wait_for(PROMPT)
                self.assertEqual(terminal.lines(), BANNER_LINES + shown + [PROMPT])
                self.assert_waits_then_exits_on_one_key(terminal, status)
                self.finish(terminal)
        self.assertEqual(self.read("out.fm2"), b"")  # created, though the input is missing

    def test_several_movies_wait_once(self):
        # Movies dropped together: each one's lines and outcome, the summary, and one wait.
        for name in ("one.bkm", "two.bkm"):
            shutil.copy(os.path.join(FIXTURES, "typical.bkm"), os.path.join(self.folder, name))
        terminal = self.start("one.bkm two.bkm")
        terminal.wait_for(PROMPT)
        shown = []
        for name in ("one.bkm", "two.bkm"):
            shown += ["Input file: " + name, "Output file: %s.fm2" % name,
                      "Output file written successfully."]
        self.assertEqual(terminal.lines(), BANNER_LINES + shown + ["Converted 2 of 2 movies.",
                                                                   PROMPT])
        self.assert_waits_then_exits_on_one_key(terminal)
        self.finish(terminal)

    def test_help_needs_no_key(self):
        terminal = self.start("--help")
        self.assertEqual(terminal.exit_status(), 0)
        screen = terminal.screen()
        self.assertIn("Usage:", screen)
        self.assertNotIn(PROMPT, screen)

    def test_whole_key_press_ends_the_wait(self):
        # Keys that send several bytes, and a paste: the first byte ends the wait, and nothing of
        # the rest is left for the shell to read after the program.
        if WINDOWS:
            self.skipTest("the wait of a POSIX terminal")
        cases = [
            ("Up", ["Up"]),
            ("F5", ["F5"]),
            ("an accented letter", ["-l", "\u00e9"]),
            ("a paste", ["-l", "xecho LEFTOVER"]),
            ("a paste ending in Enter", ["-l", "xecho LEFTOVER\r"]),
        ]
        for name, keys in cases:
            with self.subTest(name):
                terminal = self.start("movie.bkm out.fm2")
                try:
                    terminal.wait_for(PROMPT)
                    terminal.type(*keys)
                    self.assertEqual(terminal.exit_status(), 0)
                    terminal.type("-l", "END\r")
                    self.assertEqual(terminal.next_line(), b"END")
                finally:
                    self.finish(terminal)

    def test_signal_during_the_wait_restores_the_terminal(self):
        if WINDOWS:
            self.skipTest("signals of a POSIX terminal")
        for ending in [signal.SIGTERM, signal.SIGHUP, signal.SIGINT]:
            with self.subTest(ending.name):
                terminal = self.start("movie.bkm out.fm2")
                try:
                    terminal.wait_for(PROMPT)
                    os.kill(terminal.program_pid(), ending)
                    self.assertEqual(terminal.exit_status(), 128 + ending)
                    with open(terminal.settings_file) as f:
                        settings = f.read().split()
                    for setting in ["icanon", "echo", "isig"]:
                        self.assertIn(setting, settings)
                finally:
                    self.finish(terminal)

    def test_started_in_the_background(self):
        # With job control, a program started with & is not in the terminal's foreground: it
        # must not wait, or it would be stopped for good at the change of the terminal settings.
        if WINDOWS:
            self.skipTest("job control of a POSIX shell")
        terminal = Terminal(self.folder, "set -m; %s movie.bkm out.fm2 & wait $!"
                            % shlex.quote(EXE))
        self.terminal = terminal
        self.assertEqual(terminal.exit_status(seconds=10), 0)
        self.assertNotIn(PROMPT, terminal.screen())
        with open(os.path.join(FIXTURES, "typical.fm2"), "rb") as f:
            self.assertEqual(self.read("out.fm2"), f.read())


def main():
    global EXE, RUNNER, WINDOWS
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--runner", default="", help="command that runs the executable, e.g. wine")
    parser.add_argument("--windows", action="store_true", help="the executable is a Windows build")
    options, rest = parser.parse_known_args()
    EXE = os.path.abspath(options.exe)
    RUNNER = options.runner
    WINDOWS = options.windows
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
