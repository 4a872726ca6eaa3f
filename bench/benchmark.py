#!/usr/bin/env python3
"""Benchmark: reelwright against the I/O floor and cp, peak memory, and hostile long lines.

Builds Release into build-bench/, generates synthetic movies (frame lines with two gamepad
fields, and with four as BizHawk writes them, the last two empty), then:
  1. times `reelwright in.bkm out.fm2`, the I/O floor in its two forms
     (bench/io_floor.cpp: the same reads and writes through read(2) and write(2) into
     page-aligned blocks, as many bytes written, a memcpy in place of converting; in one thread,
     and overlapped with a thread writing behind, as the converter's) and `cp in.bkm copy.bkm`,
     each process timed with no shell in between (hyperfine -N), once each per round in
     rotating order, and prints the medians of wall, user and
     system time and the medians of the per-round ratios; then the largest movies on two cores
     (`taskset -c 0,1`) against the one-thread floor there, and against the converter on one
     core, where it runs without threads: what its thread costs in processor time and saves in
     wall time, beside what the floor's own thread writing behind costs against its one thread;
  2. measures the converter's peak resident memory with /usr/bin/time -v for every size;
  3. converts the largest two-field movie into its BK2 twin (bench/bkm_to_bk2.py) and times
     `reelwright in.bk2 out.fm2` against the inflate floors (bench/inflate_floor.cpp: the log
     inflated with ISA-L where the build knows it, and with zlib, its CRC-32 checked, and
     written, nothing converted; judged against the faster) and against
     `unzip -p in.bk2 "Input Log.txt" > log.txt`, on every core and on one (`taskset -c 0`),
     on two cores against one core (what its thread inflating ahead costs and saves), with its
     peak memory, and the example movie as BK2 against the example as BKM; then a set of 100 BK2
     movies of real sizes (2,000 to 150,000 frames), one process a movie and all in one call,
     against the floors doing the same;
  4. times lines of 100 MB (a subtitle of spaces, a subtitle of words, an MD5 value of an even
     number of digits, a copied line), per megabyte, each in turns with the typical movie (the
     largest with four fields), so that its ratio to the typical movie's time per megabyte is
     the median of per-round ratios, with the peak memory of each against the line's length.
Prints a Markdown table and whether each target is met. Timings are reported, never asserted.

    python3 bench/benchmark.py [--frames 1000000 10000000] [--fields 2 4] [--runs 11]
                               [--thread-runs 41] [--hostile-mb 100] [--work /dev/shm]
"""

import argparse
import json
import os
import platform
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

RATIO_TARGET = 1.5
FLOOR_TARGET = 1.15
OVERLAPPED_FLOOR_TARGET = 1.3
TWO_CORES_FLOOR_TARGET = 1.25
THREAD_CPU_TARGET = 1.1
MEMORY_TARGET_KIB = 8 * 1024
HOSTILE_TARGET = 3.0
BK2_TARGET = 1.2
BK2_ONE_CORE_TARGET = 1.6
BK2_MEMORY_TARGET_KIB = 16 * 1024
BK2_EXAMPLE_TARGET = 1.05
REAL_SIZES_TARGET = 1.2
REAL_SIZES_AT_ONCE_TARGET = 1.1
# The inflated log size from which the converter inflates with ISA-L (zip/inflate.h).
ISAL_WORTH_BYTES = 512 << 10


def sh(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def build(build_dir):
    sh(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
        "-DREELWRIGHT_BENCHMARKS=ON", "-DREELWRIGHT_TESTS=OFF"], stdout=subprocess.DEVNULL)
    sh(["cmake", "--build", build_dir], stdout=subprocess.DEVNULL)


# The files a run may leave, removed before every run (and written back first), so that none
# pays for another's write-back.
OUTPUTS = "out.fm2 floor.fm2 overlapped.fm2 copy.fm2 copy.bkm log.txt"


def ratio(a, b):
    """a / b, or None when b is 0: a run too short for the clock to tell."""
    return a / b if b > 0 else None


def median_ratio(pairs):
    """The median of the ratios of the pairs (a, b) whose b is not 0."""
    ratios = [r for r in (ratio(a, b) for a, b in pairs) if r is not None]
    return statistics.median(ratios) if ratios else float("nan")


def prepare_script(work, extra=""):
    """A script removing the outputs (and `extra`) and syncing, which hyperfine runs before each
    timed run; it is not timed, so a shell may run it."""
    path = os.path.join(work, "prepare.sh")
    with open(path, "w") as f:
        f.write("rm -f %s %s\nsync\n" % (OUTPUTS, extra))
    return path


def hyperfine_runs(commands, work, runs=1, prepare=None, output=None):
    """(wall, user, system) times in seconds of each run of each command (an argument list, run
    as one process with no shell in between: hyperfine -N), in order, from one hyperfine call,
    standard input /dev/null and standard output `output` (a file; /dev/null by default).
    hyperfine reports user and system time as means, so for more than one run they are each
    run's share of the mean."""
    report = os.path.join(work, "hyperfine.json")
    command = ["hyperfine", "-N", "--runs", str(runs), "--style", "none", "--export-json", report]
    if prepare:
        command += ["--prepare", "sh " + prepare]
    if output:
        command += ["--output", os.path.join(work, output)]
    sh(command + [shlex.join(c) for c in commands], cwd=work, stdin=subprocess.DEVNULL,
       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        return [[(t, r["user"], r["system"]) for t in r["times"]] for r in json.load(f)["results"]]


def spawned(argvs, work, cwd=None):
    """(wall, processor) time in seconds of running the processes `argvs` one after the other,
    each spawned here with standard input and output /dev/null and no shell in between, as a
    script converting a folder runs one process a movie; processor time from wait4."""
    devnull = os.open(os.devnull, os.O_RDWR)
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 0), (os.POSIX_SPAWN_DUP2, devnull, 1)]
    cpu = 0.0
    try:
        start = time.perf_counter()
        for argv in argvs:
            here = os.getcwd()
            os.chdir(cwd or work)
            try:
                pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
            finally:
                os.chdir(here)
            _, status, usage = os.wait4(pid, 0)
            if status != 0:
                raise SystemExit("%s failed" % shlex.join(argv))
            cpu += usage.ru_utime + usage.ru_stime
        return time.perf_counter() - start, cpu
    finally:
        os.close(devnull)


def peak_memory_kib(arguments, work):
    completed = subprocess.run(["/usr/bin/time", "-v"] + arguments, cwd=work,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, check=True)
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", completed.stderr).group(1))


def machine(work):
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            model = re.search(r"model name\s*:\s*(.*)", f.read()).group(1).strip()
    except (OSError, AttributeError):
        pass
    fs = subprocess.run(["df", "-T", work], capture_output=True, text=True).stdout.split("\n")[1].split()
    return "%s, %d cores, Linux %s, %s file system" % (model, os.cpu_count(), platform.release(), fs[1])


def compared(commands, work, runs):
    """For each named command (an argument list, or an argument list and the file its standard
    output goes to): the medians of its wall, user and system times, the median of the first
    command's per-round ratio to its wall time, and the same of their processor times (user +
    system). The commands run in rotating order, once each per round, every run after the
    outputs are removed and synced so that none pays for another's write-back."""
    names = list(commands)
    prepare = prepare_script(work)

    def run(name):
        command = commands[name]
        argv, output = command if isinstance(command, tuple) else (command, None)
        return hyperfine_runs([argv], work, prepare=prepare, output=output)[0][0]

    for name in names:  # warm the page cache
        run(name)
    times = {name: [] for name in names}
    for i in range(runs):
        order = names[i % len(names):] + names[:i % len(names)]
        for name in order:
            times[name].append(run(name))
    first = times[names[0]]
    return {name: ([statistics.median(t[k] for t in times[name]) for k in range(3)],
                   median_ratio((a[0], b[0]) for a, b in zip(first, times[name])),
                   median_ratio((a[1] + a[2], b[1] + b[2]) for a, b in zip(first, times[name])),
                   times[name])
            for name in names}


def paired(medians, name, base):
    """The medians of the per-round ratios of `name`'s wall time and processor time to `base`'s,
    from the rounds of one compared() call."""
    rounds = list(zip(medians[name][3], medians[base][3]))
    return (median_ratio((a[0], b[0]) for a, b in rounds),
            median_ratio((a[1] + a[2], b[1] + b[2]) for a, b in rounds))


# Lines of hundreds of megabytes: what each begins with, the bytes repeated after that, what
# ends it, and whether the time target is judged on it. The target is set for a subtitle of
# blanks and a copied line, which are translated as they are read; a subtitle of two-letter words
# (no run long enough to be handled sixteen bytes at a time, so each byte is stored on its own)
# and an MD5 value (gathered whole, then decoded and encoded: the line, its bytes and their
# Base64 text in memory at once) are shown beside them for their time and memory.
HOSTILE_LINES = [
    ("subtitle line of spaces", b"subtitle 100 10 10 60 FFFFFFFF a", b" ", b"b", True),
    ("subtitle line of words", b"subtitle 100 10 10 60 FFFFFFFF a", b"ab  ", b"b", False),
    ("MD5 line", b"MD5 ", b"0123456789abcdef", b"ab", False),
    ("copied line", b"", b"x", b"b", True),
]


def floors(converter):
    """The inflate floors the build has, by name: ISA-L's where the build knows it, and zlib's."""
    bench = os.path.join(os.path.dirname(converter), "bench")
    found = {}
    for form in ("isal", "zlib"):
        path = os.path.join(bench, "reelwright_inflate_floor_" + form)
        if os.path.exists(path):
            found[form] = path
    return found


def fastest(medians, names):
    """Of the commands `names`, the one whose median wall time is the least."""
    return min(names, key=lambda name: medians[name][0][0])


def bk2_section(converter, movie, frames, work, runs, thread_runs):
    """The BK2 rows: the BK2 twin of `movie` against the inflate floors (ISA-L's and zlib's; the
    converter is judged against the faster) and unzip -p, on every core and on one, on two cores
    against one core (what the thread inflating ahead costs and saves), and the example as BK2
    against the example as BKM. Returns the ratios to judge, against the floor and of the
    thread."""
    bk2 = os.path.join(work, "movie.bk2")
    sh([sys.executable, os.path.join(ROOT, "bench", "bkm_to_bk2.py"), movie, bk2])
    unzip = (["unzip", "-p", bk2, "Input Log.txt"], "log.txt")
    convert = [converter, bk2, "out.fm2"]
    floor_commands = {"floor " + form: [path, bk2, "floor.fm2"]
                      for form, path in floors(converter).items()}
    rows = {}
    for label, prefix in (("every core", []), ("one core", ["taskset", "-c", "0"])):
        commands = {"reelwright": prefix + convert, "unzip": (prefix + unzip[0], unzip[1])}
        commands.update({name: prefix + command for name, command in floor_commands.items()})
        rows[label] = compared(commands, work, runs)
    thread_commands = {"reelwright": ["taskset", "-c", "0,1"] + convert,
                       "one thread": ["taskset", "-c", "0", converter, bk2, "copy.fm2"]}
    fastest_floor = floors(converter).get("isal") or floors(converter)["zlib"]
    thread_commands["floor"] = ["taskset", "-c", "0", fastest_floor, bk2, "floor.fm2"]
    thread_commands["floor overlapped"] = ["taskset", "-c", "0,1", fastest_floor, "--overlapped",
                                           bk2, "overlapped.fm2"]
    thread_rounds = compared(thread_commands, work, thread_runs)
    thread = thread_rounds["one thread"]
    floor_thread = paired(thread_rounds, "floor overlapped", "floor")
    memory = peak_memory_kib([converter, bk2, os.path.join(work, "out.fm2")], work)
    example = compared({
        "bk2": [converter, os.path.join(ROOT, "examples", "demo_run.bk2"), "out.fm2"],
        "bkm": [converter, os.path.join(ROOT, "examples", "demo_run.bkm"), "out.fm2"],
    }, work, max(runs, 41))
    names = list(floor_commands)
    lines = ["", "| BK2 (%s frames, %.0f MB compressed) | reelwright | %s | unzip -p |"
             " against the fastest floor | against unzip -p | peak memory |"
             % (format(frames, ","), os.path.getsize(bk2) / 1e6,
                " | ".join("inflate floor, " + n.split()[1] for n in names)),
             "|---|---|" + "---|" * len(names) + "---|---|---|---|"]
    judged = {}
    for label, medians in rows.items():
        best = fastest(medians, names)
        judged[label] = medians[best][1]
        lines.append("| %s | %.3f s | %s | %.3f s | %.2f (%s) | %.2f | %.1f MiB |" % (
            label, medians["reelwright"][0][0],
            " | ".join("%.3f s" % medians[n][0][0] for n in names), medians["unzip"][0][0],
            medians[best][1], best, medians["unzip"][1], memory / 1024))
    lines.append("| on two cores, against one core: wall %.2f, processor time %.2f (the floor's own "
                 "thread writing behind: wall %.2f, processor time %.2f) |%s" % (
                     thread[1], thread[2], floor_thread[0], floor_thread[1],
                     " |" * (len(names) + 5)))
    to_bkm = example["bkm"][1]
    lines.append("| example as BK2, against the example as BKM | %.2f ms |%s %.2f | | |" % (
        example["bk2"][0][0] * 1000, " |" * (len(names) + 1), to_bkm))
    os.remove(bk2)
    return lines, (judged["every core"], judged["one core"], memory, to_bkm, thread[1], thread[2],
                   floor_thread[1])


def real_sizes_section(converter, generator, work, runs, count=100):
    """A set of `count` BK2 movies of the sizes real ones have (2,000 to 150,000 frames, spread
    evenly on a log scale, one or two gamepads): converted one process per movie against the
    inflate floors one process per movie, and all dropped in one call against each floor looping
    over them in one process. Returns the ratios to judge, against the faster floor."""
    folder = os.path.join(work, "set")
    os.makedirs(folder)
    movies = []
    for i in range(count):
        frames = int(round(2000 * (150000 / 2000) ** (i / (count - 1))))
        bkm = os.path.join(folder, "m.bkm")
        sh([generator, str(frames), bkm, str(11 + i), str(1 + i % 2)])
        movies.append(os.path.join(folder, "movie%03d.bk2" % i))
        sh([sys.executable, os.path.join(ROOT, "bench", "bkm_to_bk2.py"), bkm, movies[-1]])
        os.remove(bkm)
    # Every command a list of processes, spawned here one after the other: one process a movie
    # as a script converting a folder runs them, or one call for all of them.
    def floor_pair(movie):
        # Dropped together, the converter writes each movie's FM2 beside it, each a new file: so
        # does the floor, rather than emptying one file again for each movie.
        return [movie, movie[:-len(".bk2")] + ".floor.fm2"]
    commands = {"reelwright": [[converter, m, "out.fm2"] for m in movies]}
    at_once = {"reelwright": [[converter] + movies]}
    found = floors(converter)
    for form, path in found.items():
        commands["floor " + form] = [[path, m, "floor.fm2"] for m in movies]
        at_once["floor " + form] = [[path] + [a for m in movies for a in floor_pair(m)]]
    if len(found) > 1:
        # The floor at its fastest for each movie: zlib's below the log size from which ISA-L's
        # pays for loading it (as the converter chooses), ISA-L's from there on.
        def form_for(movie):
            with zipfile.ZipFile(movie) as archive:
                large = archive.getinfo("Input Log.txt").file_size >= ISAL_WORTH_BYTES
            return "isal" if large else "zlib"
        chosen = {m: form_for(m) for m in movies}
        commands["floor by size"] = [[found[chosen[m]], m, "floor.fm2"] for m in movies]
        at_once["floor by size"] = [
            [found[form]] + [a for m in movies if chosen[m] == form for a in floor_pair(m)]
            for form in ("zlib", "isal") if form in chosen.values()]

    def prepare():
        for name in ["out.fm2", "floor.fm2"] + [n for n in os.listdir(folder) if n.endswith(".fm2")]:
            for place in (work, folder):
                if os.path.exists(os.path.join(place, name)):
                    os.remove(os.path.join(place, name))
        os.sync()

    results = {}
    for label, group in (("one process a movie", commands), ("all in one call", at_once)):
        order = list(group)
        times = {name: [] for name in order}
        for i in range(runs):
            turn = order[i % len(order):] + order[:i % len(order)]
            for name in turn:
                prepare()
                times[name].append(spawned(group[name], work)[0])
        floors_here = [n for n in order if n != "reelwright"]
        best = min(floors_here, key=lambda n: statistics.median(times[n]))
        to_best = median_ratio(zip(times["reelwright"], times[best]))
        results[label] = (statistics.median(times["reelwright"]),
                          {n: statistics.median(times[n]) for n in floors_here}, best, to_best)
    lines = ["", "| %d BK2 movies of real sizes | reelwright | inflate floors | against the fastest "
             "floor |" % count, "|---|---|---|---|"]
    for label, (conv, floor_times, best, to_best) in results.items():
        lines.append("| %s | %.3f s | %s | %.2f (%s) |" % (
            label, conv, ", ".join("%s %.3f s" % (n[len("floor "):], t)
                                   for n, t in floor_times.items()),
            to_best, best))
    shutil.rmtree(folder)
    return lines, (results["one process a movie"][3], results["all in one call"][3])


def write_hostile(path, start, repeated, end, megabytes):
    size = megabytes * 1000 * 1000
    with open(path, "wb") as f:
        f.write(b"MovieVersion BizHawk v0.0.1\r\nGameName Hostile\r\n")
        f.write(start)
        chunk = repeated * ((1 << 20) // len(repeated))
        left = size
        while left > 0:
            f.write(chunk[: min(left, len(chunk))])
            left -= len(chunk)
        f.write(end + b"\r\n|.|...R...A|........|........|........|\r\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--frames", type=int, nargs="+", default=[1_000_000, 10_000_000])
    parser.add_argument("--fields", type=int, nargs="+", default=[2, 4],
                        help="gamepad fields on a frame line: 2, or 4 as BizHawk writes them")
    parser.add_argument("--runs", type=int, default=11, help="pairs of runs per size")
    parser.add_argument("--thread-runs", type=int, default=41,
                        help="rounds of the two-core rows: the processor time a thread adds is a "
                             "few per cent, which fewer rounds do not tell from the noise")
    parser.add_argument("--hostile-mb", type=int, default=100)
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--work", help="the folder the movies and outputs are made in (a new one "
                                       "in the build folder by default): /dev/shm, a tmpfs, "
                                       "times them without the disk's write-back")
    options = parser.parse_args()

    for tool in ("hyperfine", "cmake", "/usr/bin/time"):
        if shutil.which(tool) is None:
            sys.exit("needs %s (Debian packages hyperfine, cmake, time)" % tool)
    build(options.build_dir)
    converter = os.path.join(options.build_dir, "reelwright")
    generator = os.path.join(options.build_dir, "bench", "reelwright_generate_movie")
    floor = os.path.join(options.build_dir, "bench", "reelwright_io_floor")
    work = tempfile.mkdtemp(prefix="movies-", dir=options.work or options.build_dir)

    try:
        print("Machine: %s" % machine(work))
        print()
        print("Wall time, then user and system time, medians; the ratios are medians of the ratios")
        print("of runs made one after the other.")
        print()
        print("| movie | size | reelwright | I/O floor | overlapped floor | cp | against the floor "
              "| against the overlapped floor | against cp | peak memory |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        results = []
        two_cores = []
        typical_movie = os.path.join(work, "typical.bkm")
        for fields in options.fields:
            for frames in options.frames:
                movie = os.path.join(work, "movie.bkm")
                sh([generator, str(frames), movie, "7", str(fields)])
                megabytes = os.path.getsize(movie) / 1e6
                sh([converter, movie, os.path.join(work, "out.fm2")], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL)
                fm2_bytes = os.path.getsize(os.path.join(work, "out.fm2"))
                medians = compared({
                    "reelwright": [converter, movie, "out.fm2"],
                    "floor": [floor, movie, "floor.fm2", str(fm2_bytes)],
                    "overlapped": [floor, "--overlapped", movie, "overlapped.fm2", str(fm2_bytes)],
                    "cp": ["cp", movie, "copy.bkm"],
                }, work, options.runs)
                memory = peak_memory_kib([converter, movie, os.path.join(work, "out.fm2")], work)
                conv = medians["reelwright"][0][0]
                to_floor = medians["floor"][1]
                to_overlapped = medians["overlapped"][1]
                to_cp = medians["cp"][1]
                results.append((fields, frames, megabytes, conv, to_floor, to_cp, memory,
                                to_overlapped))
                cells = ["%.3f s (%.3f + %.3f)" % tuple(medians[n][0])
                         for n in ("reelwright", "floor", "overlapped", "cp")]
                print("| %s frames, %d fields | %.0f MB | %s | %.2f | %.2f | %.2f | %.1f MiB |"
                      % (format(frames, ","), fields, megabytes, " | ".join(cells), to_floor,
                         to_overlapped, to_cp, memory / 1024))
                if frames == max(options.frames):
                    both, one = ["taskset", "-c", "0,1"], ["taskset", "-c", "0"]
                    two_cores.append((fields, compared({
                        "reelwright": both + [converter, movie, "out.fm2"],
                        "floor": both + [floor, movie, "floor.fm2", str(fm2_bytes)],
                        "one thread": one + [converter, movie, "copy.fm2"],
                        "overlapped": both + [floor, "--overlapped", movie, "overlapped.fm2",
                                              str(fm2_bytes)],
                    }, work, options.thread_runs)))
                if fields == 2 and frames == max(options.frames):
                    bk2_lines, bk2_ratios = bk2_section(converter, movie, frames, work,
                                                        options.runs, options.thread_runs)
                # The largest movie with four fields is the typical movie the long lines are
                # timed against.
                if fields == 4 and frames == max(options.frames):
                    os.replace(movie, typical_movie)
                else:
                    os.remove(movie)

        print()
        print("| on two cores | reelwright | I/O floor | reelwright on one core | overlapped floor "
              "| against the floor | against one core: wall | processor time "
              "| floor's thread: wall | processor time |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        for fields, medians in two_cores:
            cells = ["%.3f s (%.3f + %.3f)" % tuple(medians[n][0])
                     for n in ("reelwright", "floor", "one thread", "overlapped")]
            print("| %s frames, %d fields | %s | %.2f | %.2f | %.2f | %.2f | %.2f |" % (
                format(max(options.frames), ","), fields, " | ".join(cells),
                medians["floor"][1], medians["one thread"][1], medians["one thread"][2],
                *paired(medians, "overlapped", "floor")))
        print("\n".join(bk2_lines))
        real_lines, real_ratios = real_sizes_section(converter, generator, work,
                                                     max(3, options.runs // 2))
        print("\n".join(real_lines))
        _, frames, megabytes, conv, _, _, _, _ = [r for r in results if r[0] == 4][-1]
        typical = conv * 1000 / megabytes
        print()
        print("| line | time per MB | against the typical movie | peak memory | against the line |")
        print("|---|---|---|---|---|")
        print("| typical movie (%s frames) | %.2f ms | 1.00 | | |" % (format(frames, ","), typical))
        hostile_ratios = []
        for label, start, repeated, end, judged in HOSTILE_LINES:
            movie = os.path.join(work, "hostile.bkm")
            write_hostile(movie, start, repeated, end, options.hostile_mb)
            size = os.path.getsize(movie) / 1e6
            # Timed in turns with the typical movie, so that the ratio is of runs made together.
            rounds = compared({
                "line": [converter, movie, "out.fm2"],
                "typical": [converter, typical_movie, "out.fm2"],
            }, work, 5)
            per_mb = rounds["line"][0][0] * 1000 / size
            to_typical = rounds["typical"][1] * megabytes / size
            if judged:
                hostile_ratios.append(to_typical)
            memory = peak_memory_kib([converter, movie, os.path.join(work, "out.fm2")], work)
            print("| %d MB %s | %.2f ms | %.2f | %.0f MiB | %.2f |" % (
                options.hostile_mb, label, per_mb, to_typical, memory / 1024,
                memory * 1024 / (options.hostile_mb * 1e6)))
            os.remove(movie)

        memories = [r[6] for r in results]
        print()
        if sorted(options.frames) != [1_000_000, 10_000_000]:
            print("Targets are set for movies of 1 and 10 million frames; not judged at these sizes.")
            return
        print("Targets:")
        largest = [r for r in results if r[1] == max(options.frames)]
        for fields, _, _, _, to_floor, _, _, to_overlapped in largest:
            print("- %s frames, %d fields, in at most %.2f times the I/O floor: %.2f, %s" % (
                format(frames, ","), fields, FLOOR_TARGET, to_floor,
                "met" if to_floor <= FLOOR_TARGET else "NOT met"))
            print("- %s frames, %d fields, in at most %.2f times the overlapped floor: %.2f, %s" % (
                format(frames, ","), fields, OVERLAPPED_FLOOR_TARGET, to_overlapped,
                "met" if to_overlapped <= OVERLAPPED_FLOOR_TARGET else "NOT met"))
        for fields, medians in two_cores:
            print("- on two cores, %d fields, in at most %.2f times the I/O floor: %.2f, %s" % (
                fields, TWO_CORES_FLOOR_TARGET, medians["floor"][1],
                "met" if medians["floor"][1] <= TWO_CORES_FLOOR_TARGET else "NOT met"))
            wall, cpu = medians["one thread"][1], medians["one thread"][2]
            print("- on two cores, %d fields, the thread pays (at most %.1f times the processor "
                  "time of one core, less wall time): %.2f and %.2f, %s (the floor's own thread "
                  "writing behind: %.2f)" % (
                      fields, THREAD_CPU_TARGET, cpu, wall,
                      "met" if cpu <= THREAD_CPU_TARGET and wall < 1 else "NOT met",
                      paired(medians, "overlapped", "floor")[1]))
        to_cp = [r[5] for r in largest if r[0] == 4][0]
        print("- %s frames, 4 fields, in at most %.1f times cp: %.2f, %s" % (
            format(frames, ","), RATIO_TARGET, to_cp, "met" if to_cp <= RATIO_TARGET else "NOT met"))
        same = max(memories) - min(memories) <= 512
        print("- peak memory under 8 MiB and the same for every size: %s, %s" % (
            ", ".join("%.1f MiB" % (m / 1024) for m in memories),
            "met" if max(memories) < MEMORY_TARGET_KIB and same else "NOT met"))
        print("- hostile lines (subtitle of spaces, copied line) at most %.0f times slower per MB: %s, %s" % (
            HOSTILE_TARGET, ", ".join("%.2f" % r for r in hostile_ratios),
            "met" if max(hostile_ratios) <= HOSTILE_TARGET else "NOT met"))
        every, one, bk2_memory, example, thread_wall, thread_cpu, floor_thread_cpu = bk2_ratios
        print("- BK2 in at most %.1f times the fastest inflate floor on every core: %.2f, %s; on one "
              "core at most %.1f: %.2f, %s" % (
                  BK2_TARGET, every, "met" if every <= BK2_TARGET else "NOT met",
                  BK2_ONE_CORE_TARGET, one, "met" if one <= BK2_ONE_CORE_TARGET else "NOT met"))
        per_movie, at_once = real_ratios
        print("- BK2 movies of real sizes, one process a movie, in at most %.1f times the fastest "
              "floor: %.2f, %s; all in one call at most %.1f: %.2f, %s" % (
                  REAL_SIZES_TARGET, per_movie, "met" if per_movie <= REAL_SIZES_TARGET else "NOT met",
                  REAL_SIZES_AT_ONCE_TARGET, at_once,
                  "met" if at_once <= REAL_SIZES_AT_ONCE_TARGET else "NOT met"))
        print("- BK2 on two cores, the thread pays (less wall time, and at most 0.05 more processor "
              "time against one core than the floor's own thread costs its floor, %.2f): %.2f and "
              "%.2f, %s" % (
                  floor_thread_cpu, thread_cpu, thread_wall,
                  "met" if thread_cpu <= floor_thread_cpu + 0.05 and thread_wall < 1 else "NOT met"))
        print("- BK2 peak memory under 16 MiB: %.1f MiB, %s" % (
            bk2_memory / 1024, "met" if bk2_memory < BK2_MEMORY_TARGET_KIB else "NOT met"))
        print("- the example as BK2 in at most %.2f times the example as BKM: %.2f, %s" % (
            BK2_EXAMPLE_TARGET, example, "met" if example <= BK2_EXAMPLE_TARGET else "NOT met"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
