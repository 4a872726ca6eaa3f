"""What the end-to-end suites share: the built reelwright run on fixture movies in a fresh folder,
its console text and exit status, the messages it prints, and the options every suite takes.

Every run gets no standard input (so the final wait returns at once), a fresh folder and a
time limit. FM2 files are compared byte for byte; the console text is compared exactly, line
ends included, and so is the exit status: 0 after "Output file written successfully.", 1 after
every other outcome.
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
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
VERSION = "Reelwright 1.3.0\n"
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
        self.raw = (completed.stdout[:1000], (completed.stderr or b"")[:1000])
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
    run = run_once(folder, arguments, keyboard, stdout, **popen)
    if OPTIONS.runner and stdout is None and not run.console and not run.errors:
        # The program writes its banner or a message on every run: a run that left none of its
        # text on either was not carried to its end by the runner (under Wine, about once in
        # 10,000 runs, with exit status 1 and no message of Wine's). It is run once more,
        # and said so with what the run wrote; a fault of the program's that leaves no text
        # fails both times.
        print("\nthe runner gave no console at all (exit status %d, as written %r): run again"
              % (run.status, run.raw), file=sys.stderr)
        run = run_once(folder, arguments, keyboard, stdout, **popen)
    return run


def run_once(folder, arguments, keyboard, stdout, **popen):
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

    def run_rows(self, rows, environment=None):
        """Each row (name, files, arguments, console, outputs, status) in a folder of its own:
        the files put there, the tool run with the arguments (in `environment`, or this one),
        its console after the banner and its status checked, each output as given (None: not
        there), and every file put there that is not an output left as it was."""
        for name, files, arguments, console, outputs, status in rows:
            with self.subTest(name):
                folder = tempfile.mkdtemp(dir=self.folder)
                for file, data in files.items():
                    with open(os.path.join(folder, file), "wb") as f:
                        f.write(data)
                run = run_tool(folder, arguments, env=environment)
                self.assert_run(run, BANNER + console, status)
                for file, data in list(outputs.items()) + list(files.items()):
                    path = os.path.join(folder, file)
                    expected = outputs.get(file, data)
                    if expected is None:
                        self.assertFalse(os.path.exists(path), file)
                        continue
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(), expected, file)

    def assert_run(self, run, console, status=None):
        """The console text exactly, and the exit status that goes with its outcome."""
        # What the run wrote to standard error, and its status, tell a crash or a console moved
        # to standard error from text that is only different; the bytes as written show what
        # the Windows console's own cleaning took away (a "pause" prompt, CRs).
        self.assertEqual(run.console, console,
                         "exit status %d, standard error %r, as written %r"
                         % (run.status, run.errors, run.raw))
        self.assertEqual(run.status, status_of(console) if status is None else status)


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
