#!/usr/bin/env python3
"""The converter against the converting floor on movies of real shapes (bench/real_shapes.py):
the set one process a movie, the set in one call, and one long one-gamepad log, each on one core.

    python3 bench/real_benchmark.py [--build build] [--floors build-bench/bench] [--rounds 5]
        [--set /dev/shm/reelwright-real-shapes] [--core 0] [--together 1000]

With --together N it first times N movies of real shapes in one call on 2 and 4 cores, a worker
a core, against the same call on one core.

The floor (bench/inflate_floor.cpp --convert) reads the archive's directory and small entries,
inflates the log with its CRC-32 and converts its frame lines by a vector shuffle for the log's
one layout. Each movie's frame lines from the floor are first checked to be the converter's.
The floor inflates a log under 512 KiB with zlib and a longer one with ISA-L, as the converter
chooses (--zlib-below; zlib's alone where the build has no ISA-L).
Runs alternate converter and floor, each spawned with no shell; wall time is read around the
spawn and the wait, processor time is the child's own (wait4). Every ratio is the median of the
rounds' ratios of sums. Figures only: nothing is asserted about them.
"""

import argparse
import glob
import os
import random
import statistics
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import real_shapes  # noqa: E402

ZLIB_BELOW = 512 << 10


def timed(command, cores=None):
    """Wall and processor seconds of one run of `command` (on `cores`, else this process's),
    its output thrown away."""
    if cores is not None:
        os.sched_setaffinity(0, cores)
    with open(os.devnull, "rb") as empty, open(os.devnull, "wb") as sink:
        actions = [(os.POSIX_SPAWN_DUP2, empty.fileno(), 0), (os.POSIX_SPAWN_DUP2, sink.fileno(), 1),
                   (os.POSIX_SPAWN_DUP2, sink.fileno(), 2)]
        start = time.perf_counter()
        pid = os.posix_spawn(command[0], command, os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s" % " ".join(command))
    return wall, usage.ru_utime + usage.ru_stime


def log_bytes(movie):
    with zipfile.ZipFile(movie) as archive:
        return archive.getinfo("Input Log.txt").file_size


def frame_lines(path):
    with open(path, "rb") as f:
        return [line for line in f.read().split(b"\n") if line.startswith(b"|")]


def paired(rounds, converter, floor):
    """The medians of the rounds' wall and processor ratios, converter over floor, and the
    converter's median wall seconds. `converter` and `floor` are lists of commands, one round's
    worth, run in turns."""
    walls, cpus, seconds = [], [], []
    for round_ in range(rounds):
        sums = {"converter": [0.0, 0.0], "floor": [0.0, 0.0]}
        for a, b in zip(converter, floor):
            turns = [("converter", a), ("floor", b)]
            for name, command in (turns if round_ % 2 == 0 else turns[::-1]):
                wall, cpu = timed(command)
                sums[name][0] += wall
                sums[name][1] += cpu
        walls.append(sums["converter"][0] / sums["floor"][0])
        cpus.append(sums["converter"][1] / max(sums["floor"][1], 1e-9))
        seconds.append(sums["converter"][0])
    return statistics.median(walls), statistics.median(cpus), statistics.median(seconds)


def several_cores(args, converter):
    """`args.together` movies of real shapes in one call, on 2 and 4 cores (where the machine
    has them) with a worker a core, against one call on one core: wall and processor ratios."""
    folder = os.path.join(args.set, "together-%d" % args.together)
    if not glob.glob(os.path.join(folder, "*.bk2")):
        subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "real_shapes.py"),
                        folder, "--movies", str(args.together), "--seed", "3"], check=True,
                       stdout=subprocess.DEVNULL)
    movies = sorted(glob.glob(os.path.join(folder, "*.bk2")))
    allowed = sorted(os.sched_getaffinity(0))
    one = {allowed[0]}
    for count in (2, 4):
        if len(allowed) < count:
            continue
        cores = set(allowed[:count])
        walls, cpus = [], []
        for round_ in range(args.rounds):
            turns = [(one, "one"), (cores, "several")]
            times = {}
            for chosen, name in (turns if round_ % 2 == 0 else turns[::-1]):
                times[name] = timed([converter] + movies, chosen)
            walls.append(times["several"][0] / times["one"][0])
            cpus.append(times["several"][1] / times["one"][1])
        print("%d movies in one call on %d cores against one core: %.2f wall, %.2f processor"
              % (len(movies), count, statistics.median(walls), statistics.median(cpus)))
    os.sched_setaffinity(0, set(allowed))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--floors", default="build-bench/bench")
    parser.add_argument("--set", default="/dev/shm/reelwright-real-shapes")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--core", type=int, default=0)
    parser.add_argument("--together", type=int, default=0,
                        help="also this many movies in one call on 2 and 4 cores against one")
    args = parser.parse_args()
    converter = os.path.abspath(os.path.join(args.build, "reelwright"))
    if args.together:
        several_cores(args, converter)
    os.sched_setaffinity(0, {args.core})
    floors = {form: os.path.abspath(os.path.join(args.floors, "reelwright_inflate_floor_" + form))
              for form in ("zlib", "isal")}
    if not os.path.exists(floors["isal"]):
        floors["isal"] = floors["zlib"]
    movies_folder = os.path.join(args.set, "movies")
    if not glob.glob(os.path.join(movies_folder, "*.bk2")):
        subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "real_shapes.py"),
                        movies_folder], check=True, stdout=subprocess.DEVNULL)
    movies = sorted(glob.glob(os.path.join(movies_folder, "*.bk2")))
    # One long one-gamepad log, as the longest real one-gamepad movies have.
    long_movie = os.path.join(args.set, "long-one-gamepad.bk2")
    if not os.path.exists(long_movie):
        layout = real_shapes.LAYOUTS[0]
        data, _ = real_shapes.movie(layout, 3_700_000 // 15, random.Random(2))
        with open(long_movie, "wb") as f:
            f.write(data)
    out = os.path.join(args.set, "out")
    os.makedirs(out, exist_ok=True)

    floor = [floors["isal"], "--convert", "--zlib-below", str(ZLIB_BELOW)]

    # The floor writes the converter's frame lines, movie by movie.
    for movie in movies + [long_movie]:
        mine, theirs = os.path.join(out, "floor.fm2"), os.path.join(out, "converter.fm2")
        timed(floor + [movie, mine])
        timed([converter, movie, theirs])
        if frame_lines(mine) != frame_lines(theirs):
            sys.exit("the floor's frame lines are not the converter's for %s" % movie)
    total = sum(log_bytes(movie) for movie in movies)
    print("%d movies of real shapes, logs of %.1f MB in all; the floor's frame lines are the "
          "converter's on each" % (len(movies), total / 1e6))

    one = [[converter, movie, os.path.join(out, "c.fm2")] for movie in movies]
    one_floor = [floor + [movie, os.path.join(out, "f.fm2")] for movie in movies]
    wall, cpu, seconds = paired(args.rounds, one, one_floor)
    print("one process a movie:  %.3f wall, %.3f processor (converter %.3f s for the set)"
          % (wall, cpu, seconds))

    together = [converter] + movies
    floor_call = floor + [item for movie in movies for item in (movie, os.path.join(out, "f.fm2"))]
    print("the set in one call:  %.3f wall, %.3f processor (converter %.3f s)"
          % paired(args.rounds, [together], [floor_call]))

    wall, cpu, seconds = paired(args.rounds * 4, [[converter, long_movie, os.path.join(out, "c.fm2")]],
                                [floor + [long_movie, os.path.join(out, "f.fm2")]])
    print("a %.1f MB one-gamepad log: %.3f wall, %.3f processor (converter %.4f s)"
          % (log_bytes(long_movie) / 1e6, wall, cpu, seconds))


if __name__ == "__main__":
    main()
