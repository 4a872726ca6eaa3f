#!/usr/bin/env python3
"""End-to-end tests. Several movies at once: dropped together, a thousand of them, and the README's
loops over a folder.

Usage: test_many_movies.py --exe PATH [--runner "wine"] [--windows] [--sanitized]
"""

import os
import re
import shutil
import subprocess
import tempfile

from support import *  # noqa: F401,F403 (the suites' shared vocabulary)
import support


class ManyMovies(support.Folder):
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
            ("a savestate movie among them: its message ends its line",
             {"save.bkm": fixture("savestate.bkm"), "a.bkm": typical}, ["save.bkm", "a.bkm"],
             each("save.bkm", SAVESTATE_REJECTED + "\n") + each("a.bkm", SUCCESS)
             + "Converted 1 of 2 movies.\n",
             {"save.bkm.fm2": fixture("savestate.fm2"), "a.bkm.fm2": fixture("typical.fm2")}, 1),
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
        # The same text and files whatever the number of movies converted at once.
        for workers in range(1, 9):
            with self.subTest(workers=workers):
                self.run_rows(rows, dict(os.environ, REELWRIGHT_WORKERS=str(workers)))

    def test_movies_dropped_together_on_workers(self):
        # Movies of every outcome dropped together, a long one first so that the others are
        # done before it: on 2 to 8 workers the console text, the order of its lines, the
        # summary, the exit status and every file are those of one worker.
        long_bkm, _ = movie_of_frames(300_000)
        kinds = [("long.bkm", long_bkm), ("typical.bkm", fixture("typical.bkm")),
                 ("four.bkm", fixture("fourscore.bkm")), ("snes.bkm", fixture("snes.bkm")),
                 ("save.bkm", fixture("savestate.bkm")),
                 ("pads.bk2", fixture(os.path.join("bk2", "two-pads.bk2"))),
                 ("broken.bk2", fixture(os.path.join("bk2", "two-pads.bk2"))[:300]),
                 ("empty.bkm", fixture("empty.bkm"))]
        names = []
        for number in range(4):
            for name, data in kinds:
                names.append("%d-%s" % (number, name))
                self.put(names[-1], data)
        self.put("0-typical.bkm.fm2", b"NES\x1a not an FM2")  # kept: its movie is refused
        names.insert(5, "gone.bkm")
        kept = {}

        def converted(workers):
            for name in os.listdir(self.folder):
                if name.endswith(".fm2") and name != "0-typical.bkm.fm2":
                    os.remove(self.path(name))
            run = run_tool(self.folder, names, env=dict(os.environ, REELWRIGHT_WORKERS=str(workers)))
            files = {name: self.read(name) for name in sorted(os.listdir(self.folder))}
            return run.console, run.status, files

        one = converted(1)
        self.assertIn("Converted 19 of 33 movies.\n", one[0])
        self.assertEqual(one[1], 1)
        for workers in range(2, 9):
            with self.subTest(workers=workers):
                self.assertEqual(converted(workers), one)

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


if __name__ == "__main__":
    support.main()
