#!/usr/bin/env python3
"""reelwright-sync's speed and memory: playing a movie against FCEUX's core emulating as many
frames with no movie (reelwright-sync-plain-loop, the same class driving the same core), and the
memory of a check by the movie's length. Figures only; nothing is asserted.

    python3 bench/sync_benchmark.py [--build build] [--rows 100000] [--pairs 3]
                                    [--memory-rows 25000 50000 100000]

The movies are TAStudio projects for the test ROM (sync/tests/sync_movies.py) with a lag record
in sync, so every row is compared. Each pair runs the check and the plain loop one after the
other, in alternating order, pinned to one core (taskset, where there is one), and the claim is
the median of the per-pair ratios of CPU time (user + system, from wait4): the host is shared
and noisy, and only a paired ratio means anything. Memory is each run's peak resident set
(GNU time's); its growth a row, against FCEUX's own record of a row (sizeof MovieRecord, told
by the yardstick's build), is reported, and what a check holds beyond what FCEUX holds when it
loads the movie alone (reelwright-sync-plain-loop --load, on the FM2 reelwright writes for it).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "sync", "tests"))
import sync_movies  # noqa: E402

NTSC_ROWS_A_SECOND = 60.0988


def peak_kib(command):
    """The peak resident set of `command` (KiB), as GNU time tells it: the resident set a process
    started from this one reports counts this one's until it execs, so it is measured from a
    small process instead."""
    completed = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return int(completed.stderr.decode().strip().splitlines()[-1])


def spawn(command):
    """Runs `command` with no input or output; its wall time and CPU time."""
    devnull = os.open(os.devnull, os.O_RDWR)
    try:
        actions = [(os.POSIX_SPAWN_DUP2, devnull, 0), (os.POSIX_SPAWN_DUP2, devnull, 1)]
        start = time.perf_counter()
        pid = os.posix_spawn(command[0], command, os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        raise SystemExit("failed: " + " ".join(command))
    return wall, usage.ru_utime + usage.ru_stime


def pinned(command):
    taskset = shutil.which("taskset")
    return [taskset, "-c", "0"] + command if taskset else command


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--rows", type=int, default=100000)
    parser.add_argument("--pairs", type=int, default=3)
    parser.add_argument("--memory-rows", type=int, nargs="*", default=[25000, 50000, 100000])
    options = parser.parse_args()
    check = os.path.abspath(os.path.join(options.build, "sync", "reelwright-sync"))
    plain = os.path.abspath(os.path.join(options.build, "sync", "reelwright-sync-plain-loop"))
    rom = os.path.abspath(os.path.join(options.build, "sync", "tests", "lag_test.nes"))
    reelwright = os.path.abspath(os.path.join(options.build, "reelwright"))
    with open(rom, "rb") as f:
        image = f.read()
    work = tempfile.mkdtemp(prefix="sync-bench-")
    try:
        def project(rows):
            path = os.path.join(work, "%d.tasproj" % rows)
            if not os.path.exists(path):
                buttons = sync_movies.random_buttons(rows, seed=rows)
                with open(path, "wb") as f:
                    f.write(sync_movies.project(image, buttons))
            return path

        # Speed: the check against the plain loop, in pairs.
        movie = project(options.rows)
        commands = [pinned([check, "--rom", rom, movie]),
                    pinned([plain, rom, str(options.rows)])]
        runs = {0: [], 1: []}
        for pair in range(options.pairs):
            for k in ((0, 1) if pair % 2 == 0 else (1, 0)):
                runs[k].append(spawn(commands[k]))
        ratios = [c[1] / p[1] for c, p in zip(runs[0], runs[1])]
        check_cpu = statistics.median(r[1] for r in runs[0])
        plain_cpu = statistics.median(r[1] for r in runs[1])
        print("Playing %d rows, one core, %d pairs:" % (options.rows, options.pairs))
        print("  check %.2f s CPU (%.0f rows a second, %.1f times real time)"
              % (check_cpu, options.rows / check_cpu,
                 options.rows / check_cpu / NTSC_ROWS_A_SECOND))
        print("  plain loop %.2f s CPU (%.0f frames a second)"
              % (plain_cpu, options.rows / plain_cpu))
        print("  check / plain loop, per pair: %s; median %.3f"
              % (", ".join("%.3f" % r for r in ratios), statistics.median(ratios)))

        # Memory by length, against FCEUX's record of the movie.
        record = int(subprocess.run([plain, "--record-size"], stdout=subprocess.PIPE,
                                    check=True).stdout)
        print("FCEUX's record of a row: %d bytes" % record)
        peaks = []
        for rows in options.memory_rows:
            movie = project(rows)
            fm2 = movie + ".fm2"
            subprocess.run([reelwright, "--rom", rom, movie, fm2], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, check=True)
            peak = peak_kib([check, "--rom", rom, movie])
            loaded = peak_kib([plain, rom, "--load", fm2])
            peaks.append((rows, peak, loaded))
            print("Checking %d rows: peak resident %.1f MiB; FCEUX loading the movie alone "
                  "%.1f MiB; beyond it %.1f MiB" % (rows, peak / 1024, loaded / 1024,
                                                     (peak - loaded) / 1024))
        if len(peaks) >= 2:
            (first_rows, first_peak, first_loaded) = peaks[0]
            (last_rows, last_peak, last_loaded) = peaks[-1]
            span = last_rows - first_rows
            print("  a row: %.1f bytes for the check, %.1f for FCEUX loading it alone, "
                  "%.1f beyond it" % ((last_peak - first_peak) * 1024 / span,
                                      (last_loaded - first_loaded) * 1024 / span,
                                      ((last_peak - last_loaded) - (first_peak - first_loaded))
                                      * 1024 / span))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
