#!/usr/bin/env python3
"""Two builds of reelwright on the same movies: the FM2, the console text and the exit status of
each must be the same, byte for byte. For a change that must not change what is written.

    python3 bench/same_output.py OLD NEW [MOVIE ...]

Without movies it takes every fixture, the BK2 fuzz seeds, the fuzz corpus and the examples.
Each movie is copied into a fresh folder under one name for both builds, so the console texts
can be compared too. Prints the movies that differ and a count; exits 1 when any does.
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT = ["tests/fixtures/*.bkm", "tests/fixtures/bk2/*.bk2", "fuzz/corpus-bk2/*", "fuzz/corpus/*",
           "examples/*"]


def run(build, movie, folder):
    name = "in" + os.path.splitext(movie)[1]
    shutil.copy(movie, os.path.join(folder, name))
    completed = subprocess.run([os.path.abspath(build), name, "out.fm2"], cwd=folder,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    output = os.path.join(folder, "out.fm2")
    written = None
    if os.path.exists(output):
        with open(output, "rb") as f:
            written = f.read()
        os.remove(output)
    return completed.returncode, completed.stdout, completed.stderr, written


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    old, new, movies = sys.argv[1], sys.argv[2], sys.argv[3:]
    if not movies:
        movies = sorted(m for pattern in DEFAULT for m in glob.glob(os.path.join(ROOT, pattern)))
    differ = 0
    with tempfile.TemporaryDirectory() as folder:
        for movie in movies:
            if run(old, movie, folder) != run(new, movie, folder):
                print("differs:", os.path.relpath(movie))
                differ += 1
    print("%d movies, %d differ" % (len(movies), differ))
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
