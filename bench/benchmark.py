#!/usr/bin/env python3
"""Benchmark: reelwright against cp on the same movie, peak memory, and hostile long lines.

Builds Release into build-bench/, generates synthetic movies, then:
  1. times `reelwright in.bkm out.fm2 </dev/null` and `cp in.bkm copy.bkm` in pairs, one pair
     per hyperfine call so the two alternate, and prints the median of the per-pair ratios;
  2. measures the converter's peak resident memory with /usr/bin/time -v for every size;
  3. times lines of 100 MB (a subtitle of spaces, a subtitle of words, an MD5 value, a copied
     line), per megabyte, next to the typical movie's time per megabyte, with the peak memory
     of each against the line's length.
Prints a Markdown table and whether each target is met. Timings are reported, never asserted.

    python3 bench/benchmark.py [--frames 1000000 10000000] [--runs 11] [--hostile-mb 100]
"""

import argparse
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

RATIO_TARGET = 1.5
MEMORY_TARGET_KIB = 8 * 1024
HOSTILE_TARGET = 3.0


def sh(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def build(build_dir):
    sh(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
        "-DREELWRIGHT_BENCHMARKS=ON", "-DREELWRIGHT_TESTS=OFF"], stdout=subprocess.DEVNULL)
    sh(["cmake", "--build", build_dir], stdout=subprocess.DEVNULL)


def hyperfine_times(commands, work, runs=1, prepare=None):
    """Wall times in seconds of each command, in order, from one hyperfine call."""
    report = os.path.join(work, "hyperfine.json")
    command = ["hyperfine", "--runs", str(runs), "--style", "none", "--export-json", report]
    if prepare:
        command += ["--prepare", prepare]
    sh(command + commands, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        return [result["times"] for result in json.load(f)["results"]]


def peak_memory_kib(arguments, work):
    completed = subprocess.run(["/usr/bin/time", "-v"] + arguments, cwd=work,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, check=True)
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", completed.stderr).group(1))


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            model = re.search(r"model name\s*:\s*(.*)", f.read()).group(1).strip()
    except (OSError, AttributeError):
        pass
    fs = subprocess.run(["df", "-T", ROOT], capture_output=True, text=True).stdout.split("\n")[1].split()
    return "%s, %d cores, Linux %s, %s file system" % (model, os.cpu_count(), platform.release(), fs[1])


def paired(converter, movie, work, runs):
    """Median times of the converter and of cp, and the median of per-pair ratios."""
    convert = "%s %s out.fm2 </dev/null >/dev/null" % (converter, movie)
    copy = "cp %s copy.bkm" % movie
    # Each timed command starts with no output file and no dirty pages left by the one before,
    # so neither pays for the other's write-back.
    prepare = "rm -f out.fm2 copy.bkm; sync"
    hyperfine_times([convert, copy], work, prepare=prepare)  # warm the page cache
    conv_times, cp_times, ratios = [], [], []
    for i in range(runs):
        order = [convert, copy] if i % 2 == 0 else [copy, convert]
        times = dict(zip(order, (t[0] for t in hyperfine_times(order, work, prepare=prepare))))
        conv_times.append(times[convert])
        cp_times.append(times[copy])
        ratios.append(times[convert] / times[copy])
    return statistics.median(conv_times), statistics.median(cp_times), statistics.median(ratios)


# Lines of hundreds of megabytes: what each begins with, the bytes repeated after that, and
# whether the time target is judged on it. The target is set for the two lines that cost least
# and most memory, a subtitle of blanks and a copied line; a subtitle of two-letter words (no
# run long enough to be handled sixteen bytes at a time) and an MD5 value (a copy, its bytes
# and their Base64 text) are shown beside them for their time and memory.
HOSTILE_LINES = [
    ("subtitle line of spaces", b"subtitle 100 10 10 60 FFFFFFFF a", b" ", True),
    ("subtitle line of words", b"subtitle 100 10 10 60 FFFFFFFF a", b"ab  ", False),
    ("MD5 line", b"MD5 ", b"0123456789abcdef", False),
    ("copied line", b"", b"x", True),
]


def write_hostile(path, start, repeated, megabytes):
    size = megabytes * 1000 * 1000
    with open(path, "wb") as f:
        f.write(b"MovieVersion BizHawk v0.0.1\r\nGameName Hostile\r\n")
        f.write(start)
        chunk = repeated * ((1 << 20) // len(repeated))
        left = size
        while left > 0:
            f.write(chunk[: min(left, len(chunk))])
            left -= len(chunk)
        f.write(b"b\r\n|.|...R...A|........|........|........|\r\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--frames", type=int, nargs="+", default=[1_000_000, 10_000_000])
    parser.add_argument("--runs", type=int, default=11, help="pairs of runs per size")
    parser.add_argument("--hostile-mb", type=int, default=100)
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
    options = parser.parse_args()

    for tool in ("hyperfine", "cmake", "/usr/bin/time"):
        if shutil.which(tool) is None:
            sys.exit("needs %s (Debian packages hyperfine, cmake, time)" % tool)
    build(options.build_dir)
    converter = os.path.join(options.build_dir, "reelwright")
    generator = os.path.join(options.build_dir, "bench", "reelwright_generate_movie")
    work = tempfile.mkdtemp(prefix="movies-", dir=options.build_dir)

    try:
        print("Machine: %s" % machine())
        print()
        print("| movie | size | reelwright | cp | median ratio | peak memory |")
        print("|---|---|---|---|---|---|")
        results = []
        for frames in options.frames:
            movie = os.path.join(work, "movie-%d.bkm" % frames)
            sh([generator, str(frames), movie])
            megabytes = os.path.getsize(movie) / 1e6
            conv, cp, ratio = paired(converter, movie, work, options.runs)
            memory = peak_memory_kib([converter, movie, os.path.join(work, "out.fm2")], work)
            results.append((frames, megabytes, conv, ratio, memory))
            print("| %s frames | %.0f MB | %.3f s | %.3f s | %.2f | %.1f MiB |"
                  % (format(frames, ","), megabytes, conv, cp, ratio, memory / 1024))
            os.remove(movie)

        frames, megabytes, conv, ratio, _ = results[-1]
        typical = conv * 1000 / megabytes
        print()
        print("| line | time per MB | against the typical movie | peak memory | against the line |")
        print("|---|---|---|---|---|")
        print("| typical movie (%s frames) | %.2f ms | 1.00 | | |" % (format(frames, ","), typical))
        hostile_ratios = []
        for label, start, repeated, judged in HOSTILE_LINES:
            movie = os.path.join(work, "hostile.bkm")
            write_hostile(movie, start, repeated, options.hostile_mb)
            size = os.path.getsize(movie) / 1e6
            command = "%s %s out.fm2 </dev/null >/dev/null" % (converter, movie)
            times = hyperfine_times([command], work, runs=5, prepare="rm -f out.fm2; sync")[0]
            per_mb = statistics.median(times) * 1000 / size
            if judged:
                hostile_ratios.append(per_mb / typical)
            memory = peak_memory_kib([converter, movie, os.path.join(work, "out.fm2")], work)
            print("| %d MB %s | %.2f ms | %.2f | %.0f MiB | %.2f |" % (
                options.hostile_mb, label, per_mb, per_mb / typical, memory / 1024,
                memory * 1024 / (options.hostile_mb * 1e6)))
            os.remove(movie)

        memories = [r[4] for r in results]
        print()
        if sorted(options.frames) != [1_000_000, 10_000_000]:
            print("Targets are set for movies of 1 and 10 million frames; not judged at these sizes.")
            return
        print("Targets:")
        print("- %s frames in at most %.1f times cp: %.2f, %s" % (
            format(frames, ","), RATIO_TARGET, ratio, "met" if ratio <= RATIO_TARGET else "NOT met"))
        same = max(memories) - min(memories) <= 512
        print("- peak memory under 8 MiB and the same for every size: %s, %s" % (
            ", ".join("%.1f MiB" % (m / 1024) for m in memories),
            "met" if max(memories) < MEMORY_TARGET_KIB and same else "NOT met"))
        print("- hostile lines (subtitle of spaces, copied line) at most %.0f times slower per MB: %s, %s" % (
            HOSTILE_TARGET, ", ".join("%.2f" % r for r in hostile_ratios),
            "met" if max(hostile_ratios) <= HOSTILE_TARGET else "NOT met"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
