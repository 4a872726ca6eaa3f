#!/usr/bin/env python3
"""Two builds of reelwright on one movie, or on several dropped together, run in turns: the
paired ratio of their times.

The host is shared and noisy, and a run of one command after the other (hyperfine's order)
favours whichever runs second, so each round here runs both, in alternating order, and the
claim is the median of the per-round ratios. Both executables are first copied into one new
folder: how a binary sits in the page cache changes how many page faults starting it costs, which
is a few per cent of a short conversion. Wall time and CPU time (user + system, from wait4) are
reported; nothing is asserted.

    python3 bench/compare.py OLD NEW MOVIE [MOVIE ...] [--runs 1000]

Given several movies, each build converts copies of them in one call, each FM2 written beside
its movie as when they are dropped on the program; the FM2s are removed before every run.

For example the example movie, 1.0 against the current build (1.0 from `git worktree add`):

    python3 bench/compare.py /tmp/v1/build/reelwright build/reelwright examples/demo_run.bkm
"""

import argparse
import os
import shutil
import statistics
import tempfile
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("movies", nargs="+", metavar="movie")
    parser.add_argument("--runs", type=int, default=1000, help="rounds of one run each")
    options = parser.parse_args()

    work = tempfile.mkdtemp(prefix="compare-")
    try:
        builds = []
        for name, path in (("old", options.old), ("new", options.new)):
            copy = os.path.join(work, name)
            shutil.copy(path, copy)
            if len(options.movies) == 1:
                builds.append((copy, [options.movies[0], os.path.join(work, name + ".fm2")], None))
                continue
            # A folder of the movies for each build, whose FM2s are written beside them.
            folder = os.path.join(work, name + "-movies")
            os.mkdir(folder)
            movies = []
            for i, movie in enumerate(options.movies):
                movies.append(os.path.join(folder, "%03d-%s" % (i, os.path.basename(movie))))
                shutil.copy(movie, movies[-1])
            builds.append((copy, movies, folder))
        devnull = os.open(os.devnull, os.O_RDWR)
        actions = [(os.POSIX_SPAWN_DUP2, devnull, 0), (os.POSIX_SPAWN_DUP2, devnull, 1)]

        def run(build):
            exe, arguments, folder = build
            if folder is not None:
                for name in os.listdir(folder):
                    if name.endswith(".fm2"):
                        os.remove(os.path.join(folder, name))
            start = time.perf_counter()
            pid = os.posix_spawn(exe, [exe] + arguments, os.environ, file_actions=actions)
            _, status, usage = os.wait4(pid, 0)
            if status != 0:
                raise SystemExit("%s failed on %s" % (exe, " ".join(options.movies)))
            return time.perf_counter() - start, usage.ru_utime + usage.ru_stime

        for _ in range(30):  # warm the page cache and the file system
            run(builds[0])
            run(builds[1])
        times = {0: [], 1: []}
        for i in range(options.runs):
            for k in ((0, 1) if i % 2 else (1, 0)):
                times[k].append(run(builds[k]))
        median = statistics.median
        wall = [median(t[0] for t in times[k]) for k in (0, 1)]
        cpu = [statistics.mean(t[1] for t in times[k]) for k in (0, 1)]
        ratios = [n[0] / o[0] for o, n in zip(times[0], times[1])]
        print("wall, medians: old %.3f ms, new %.3f ms; new/old per round, median: %.3f"
              % (wall[0] * 1e3, wall[1] * 1e3, median(ratios)))
        print("CPU, means: old %.3f ms, new %.3f ms; new/old: %.3f"
              % (cpu[0] * 1e3, cpu[1] * 1e3, cpu[1] / cpu[0]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
