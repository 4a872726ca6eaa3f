#!/usr/bin/env python3
"""The web page in real headless Chromium against the console program: every movie the console
suite converts (the fixtures, the example, the BK2 layout table, a damaged archive, a file that
is not a movie, 1,000,000-frame BK2 and BKM movies), alone and several at once, with a ROM and
with a ROM refused, dropped and picked. Each FM2 the page offers must be the console's byte for byte, each
movie's text the console's, a movie that failed must offer none, and the page may ask for
nothing but its own files, and its memory must stay under 64 MiB, on a 10M-frame BKM played with
a ROM too (--timing-frames). Reports the page's memory and its time on a 10M-frame BK2 against
the console's on one core with zlib, in turns: a figure, never a pass or a fail.

    python3 tests/web/test_page.py --exe build/reelwright --page build-web/page
        [--frames 1000000] [--timing-frames 10000000] [--rounds 3] [--screenshot PATH]
"""

import argparse
import functools
import hashlib
import http.server
import json
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import test_bk2  # noqa: E402
import test_roms  # noqa: E402
from test_bk2 import bk2  # noqa: E402

FIXTURES = os.path.join(ROOT, "tests", "fixtures")
BANNER_LINES = 6
MEMORY_BOUND = 64 << 20
PAGE_FILES = {"index.html", "page.css", "page.js", "worker.js", "reader.js", "reelwright.js",
              "reelwright.wasm",
              "LICENSE.txt", "THIRD-PARTY-NOTICES.txt", "sw.js", ""}
# The check's files, asked for only once a check in FCEUX's core is.
CHECK_FILES = {"check/sync-worker.js", "check/reelwright-sync.js", "check/reelwright-sync.wasm"}


# Movies' names that a zip entry must not keep, and the entries the page's zip gives them: the
# browser's rules for a download's name, unique without regard to letter case.
HOSTILE_NAMES = ["..\\..\\evil.bkm", "CON.bkm", "a\u202eb.bkm", "tab\there.bkm", ".hidden.bkm",
                 "Same.bkm", "same.bkm"]
HOSTILE_ENTRIES = ["__.._evil.bkm.fm2", "_CON.bkm.fm2", "a_b.bkm.fm2", "tab_here.bkm.fm2",
                   "_hidden.bkm.fm2", "Same.bkm.fm2", "same.bkm (2).fm2"]


def large_bk2(frames, seed):
    """A BK2 of `frames` frames of two gamepads pressing at random, as long runs do."""
    chance = random.Random(seed)
    pads = ["|..|........|........|"]
    for _ in range(255):
        buttons = ["UDLRSsBA"[i % 8] if chance.random() < 0.3 else "." for i in range(16)]
        pads.append("|..|%s|%s|" % ("".join(buttons[:8]), "".join(buttons[8:])))
    lines = [pads[chance.randrange(256)] for _ in range(frames)]
    return bk2.movie(frames=lines)


def large_bkm(frames, seed):
    chance = random.Random(seed)
    lines = ["|.|%s|%s|" % tuple("".join("RLDUTSBA"[i] if chance.random() < 0.3 else "."
                                        for i in range(8)) for _ in range(2))
             for _ in range(256)]
    body = "".join(lines[chance.randrange(256)] + "\r\n" for _ in range(frames))
    return ("MovieVersion BizHawk v0.0.1\r\nPlatform NES\r\nrerecordCount 7\r\n" + body).encode()


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    return name


def batches(folder, frames):
    """The batches of files to give both front ends, each a list of names in `folder`."""
    singles = []
    for name in sorted(os.listdir(FIXTURES)):
        if name.endswith(".bkm"):
            singles.append(write(folder, name, open(os.path.join(FIXTURES, name), "rb").read()))
    for name in sorted(os.listdir(os.path.join(FIXTURES, "bk2"))):
        if name.endswith(".bk2"):
            singles.append(write(folder, name, open(os.path.join(FIXTURES, "bk2", name), "rb").read()))
    for name in ("demo_run.bk2", "demo_run.bkm"):
        singles.append(write(folder, name, open(os.path.join(ROOT, "examples", name), "rb").read()))
    for i, case in enumerate(test_bk2.port_layouts()):
        _, core, sync, logkey, frame = case[:5]
        singles.append(write(folder, "layout-%02d.bk2" % i,
                             test_bk2.layout_movie(core, sync, logkey, test_bk2.layout_frames(frame))))
    singles.append(write(folder, "notes.txt", b"Route notes: not a movie.\r\n"))
    # Movies first: the console takes its arguments as movies when the second is one.
    every = sorted(singles, key=lambda n: not n.endswith((".bk2", ".bkm")))
    rom = write(folder, "game.nes", test_roms.GAME)
    # A zipped ROM whose member can't be read back (a byte of its compressed data changed):
    # refused, so the movies beside it are not converted.
    zipped = bytearray(test_roms.zipped("game.nes", test_roms.GAME))
    zipped[zipped.index(b"game.nes") + len("game.nes") + 40] ^= 0xFF
    damaged_rom = write(folder, "damaged-rom.zip", bytes(zipped))
    large = [write(folder, "large.bk2", large_bk2(frames, 3)),
             write(folder, "large.bkm", large_bkm(frames, 4))]
    # A movie long enough to be stopped part way, apart from the folder each console run copies.
    os.makedirs(folder + "-stop", exist_ok=True)
    stop_movie = os.path.join(folder + "-stop", "stop.bkm")
    write(folder + "-stop", "stop.bkm", large_bkm(5_000_000, 8))
    # Names no zip entry may keep as they are: a path, a Windows device, control and direction
    # characters, a leading dot; and two that differ only in letter case.
    example = open(os.path.join(ROOT, "examples", "demo_run.bkm"), "rb").read()
    hostile = [write(folder, name, example) for name in HOSTILE_NAMES]
    # A header of 16 MiB, the most a BK2's may hold: read whole, as the console reads it.
    header = "MovieVersion BizHawk v2.0.0\nPlatform NES\n" + "Author " + "x" * ((16 << 20) - 200) + "\n"
    big_header = write(folder, "big-header.bk2", bk2.movie(head=header))
    return [
        {"id": "every-movie", "files": every},
        {"id": "example-alone", "files": ["demo_run.bk2"], "screenshot": True, "offline": True},
        {"id": "not-kept", "files": ["demo_run.bk2", "typical.bkm"], "blobsNotKept": True,
         "expectNotKept": True},
        {"id": "with-rom", "files": ["demo_run.bk2", "typical.bkm", rom], "drop": True},
        {"id": "rom-refused", "files": ["demo_run.bk2", "typical.bkm", damaged_rom]},
        {"id": "damaged", "files": ["damaged-crc.bk2"], "drop": True},
        {"id": "not-a-movie", "files": ["notes.txt"]},
        {"id": "large", "files": large},
        # The ROM's hash is looked for through the whole BKM (it names none), which is then read
        # again from its start: a seek back past the block the page holds.
        {"id": "large-with-rom", "files": ["large.bkm", rom]},
        {"id": "hostile-names", "files": hostile, "zipNames": HOSTILE_ENTRIES},
        {"id": "big-header", "files": [big_header], "unbounded": True},
        # A long movie stopped part way, and the page used again with the ROM it kept.
        {"id": "stop", "files": [rom, stop_movie], "stop": True, "after": ["demo_run.bkm"]},
        # A batch read at a glance: a movie converted with a warning, one refused, one converted.
        {"id": "at-a-glance", "files": ["demo_run.bk2", "snes.bkm", "typical.bkm", rom],
         "glance": True},
    ]


def console_run(exe, folder, names, env=None):
    """The console's text of each movie, in order, after its banner, and its last line. A
    movie's text begins at "Input file: ", which need not begin a line: the savestate message
    has no line end."""
    run = subprocess.run([exe] + names, cwd=folder, stdin=subprocess.DEVNULL,
                         capture_output=True, env=env, check=False)
    text = "".join(run.stdout.decode("utf-8", "replace").splitlines(keepends=True)[BANNER_LINES:])
    summary = re.findall(r"^Converted \d+ of \d+ movies\.$", text, re.M)
    text = re.sub(r"^Converted \d+ of \d+ movies\.\n", "", text, flags=re.M)
    parts = text.split("Input file: ")
    # A ROM refused is told before any movie.
    blocks = parts[:1] if parts[0] else []
    blocks += ["Input file: " + block for block in parts[1:]]
    return blocks, summary


SUCCESS = "Output file written successfully.\n"
NOT_KEPT = "Error: The browser could not keep the output file. No FM2 was made.\n"


def on_the_page(block):
    """The console's text of a movie as the page shows it: where the console's output is cut
    short, the page offers none."""
    return block.replace(" The output file is incomplete.", " No FM2 was made.")


# The headers web/README.md asks a static host to send with every file of the page: the policy
# covers the page's workers too, which a policy in the page's own <meta> does not.
POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; "
          "img-src 'self' blob: data:; style-src 'self'; connect-src 'self'; object-src 'none'; "
          "base-uri 'none'; form-action 'none'; frame-ancestors 'none'")


class Server:
    """The page's folder, served on 127.0.0.1 as any static web host would, with the headers
    web/README.md gives."""

    def __init__(self, folder, isolated=True):
        handler = functools.partial(Isolated if isolated else Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Content-Security-Policy", POLICY)
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def log_message(self, *args):
        pass


class Isolated(Quiet):
    """With the two headers that make the page cross-origin isolated, where its reader's worker
    reads the files."""

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


def page_memory(result):
    """The worker's memory after a batch: its JavaScript heap, the memory behind its ArrayBuffers
    (which Chromium counts apart from the module's), and the module's WebAssembly memory."""
    worker = result["worker"]
    return worker["heap"] + worker["buffers"] + result["heapBytes"]


class ProcessMemory:
    """The peak memory of Chromium's processes while a run of the page lasts (resident, each
    process's share of what they share: /proc's PSS), read every 20 ms: the page's renderer (the
    page and its workers: the renderer that runs a dedicated worker at some time of the run),
    Chromium's other renderers (its own pages, such as its omnibox popup, and a spare one), and
    its browser process, which holds the Blobs. Linux only (nothing is read elsewhere)."""

    KINDS = ("renderer", "other renderers", "browser")

    def __init__(self):
        self.peaks = dict.fromkeys(self.KINDS, 0)
        self.samples = []  # each a {pid: (kind, bytes)}
        self.page = set()  # the renderers seen running a dedicated worker
        self.stopped = threading.Event()
        self.frozen = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)

    def sample(self):
        processes = {}
        for pid in os.listdir("/proc") if os.path.isdir("/proc") else []:
            if not pid.isdigit():
                continue
            try:
                # Chromium's child processes rewrite their command line as one string.
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    words = f.read().replace(b"\0", b" ").split()
                if not words or os.path.basename(words[0]) != b"chromium":
                    continue
                # Its proportional share of the pages it holds: what the processes share (the
                # program's own code, above all) counted once among them.
                with open("/proc/%s/smaps_rollup" % pid) as f:
                    rss = next(int(line.split()[1]) << 10 for line in f if line.startswith("Pss:"))
            except (OSError, StopIteration):
                continue
            kinds = [word for word in words if word.startswith(b"--type=")]
            if not kinds:
                processes[pid] = ("browser", rss)
            elif kinds[0] == b"--type=renderer":
                if pid not in self.page and self.runsWorker(pid):
                    self.page.add(pid)
                processes[pid] = ("renderer", rss)
        return processes

    @staticmethod
    def runsWorker(pid):
        """Whether the process runs a dedicated worker: the page's converting worker does."""
        try:
            for thread in os.listdir("/proc/%s/task" % pid):
                with open("/proc/%s/task/%s/comm" % (pid, thread)) as f:
                    if f.read().startswith("DedicatedWorker"):
                        return True
        except OSError:
            pass
        return False

    def watch(self):
        while not self.stopped.wait(0.02):
            if not self.frozen.is_set():
                self.samples.append(self.sample())

    def freeze(self):
        """The peaks kept from now on: what follows is the test's own reading back."""
        self.frozen.set()

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *_):
        self.stopped.set()
        self.thread.join()
        # Each renderer counted as the page's in every sample once it ran the page's worker.
        for processes in self.samples:
            totals = dict.fromkeys(self.KINDS, 0)
            for pid, (kind, rss) in processes.items():
                if kind == "renderer" and pid not in self.page:
                    kind = "other renderers"
                totals[kind] += rss
            for kind, total in totals.items():
                self.peaks[kind] = max(self.peaks[kind], total)


def drive(manifest, work, converted=None):
    """Runs the driver on `manifest`; `converted` is called when a batch's conversion is done,
    before the driver reads its FM2s back."""
    path = os.path.join(work, "manifest.json")
    with open(path, "w") as f:
        json.dump(manifest, f)
    with subprocess.Popen(["node", os.path.join(HERE, "drive_page.mjs"), path], cwd=HERE,
                          stderr=subprocess.PIPE, text=True) as driver:
        for line in driver.stderr:
            if line.startswith("drive_page: batch ") and line.rstrip().endswith(" converted"):
                if converted:
                    converted()
                continue
            sys.stderr.write(line)
    if driver.returncode != 0:
        raise subprocess.CalledProcessError(driver.returncode, driver.args)
    with open(os.path.join(manifest["out"], "results.json")) as f:
        return json.load(f)


def check(args, work, server):
    folder = os.path.join(work, "movies")
    os.makedirs(folder)
    given = batches(folder, args.frames)
    # Another origin, which the page's worker must not reach.
    other = Server(folder)
    next(b for b in given if b["id"] == "with-rom")["foreignFetch"] = other.url + "notes.txt"
    expected = {}
    for batch in given:
        if batch.get("stop"):
            expected[batch["id"]] = ([], [], None)
            continue
        console = os.path.join(work, "console", batch["id"])
        shutil.copytree(folder, console)
        expected[batch["id"]] = console_run(args.exe, console, batch["files"]) + (console,)
    manifest = {"url": server.url + "index.html", "chromium": args.chromium,
                "out": os.path.join(work, "page"), "screenshot": args.screenshot,
                "screenshots": os.path.dirname(args.screenshot),
                "batches": [dict(batch, files=[os.path.join(folder, n) for n in batch["files"]],
                                 after=[os.path.join(folder, n) for n in batch.get("after", [])])
                            for batch in given]}
    failures = compared(drive(manifest, work), given, expected, server, "shared",
                        lambda result: stopping(args, folder, work, result))
    # A host that can't make the page cross-origin isolated: the same movies read with
    # FileReaderSync, as the page reads them there.
    plain = Server(os.path.abspath(args.page), isolated=False)
    kept = [b for b in manifest["batches"] if b["id"] in ("every-movie", "large-with-rom")]
    failures += compared(drive(dict(manifest, url=plain.url + "index.html", batches=kept,
                                    out=os.path.join(work, "page-plain"), screenshot=None),
                               work), given, expected, plain, "FileReaderSync", None)
    return failures


def compared(results, given, expected, server, reads, stopped):
    """The failures of the page's results against the console's: every text, summary, FM2 and
    zip, the files asked for, the memory, and the way the files were read (`reads`); a batch
    stopped part way is judged by `stopped`."""
    failures = []
    for result in results:
        if result["reads"] != reads:
            failures.append("%s: the files were read with %s, not %s"
                            % (result["id"], result["reads"], reads))
        blocks, summary, console = expected[result["id"]]
        batch = next(b for b in given if b["id"] == result["id"])
        if batch.get("stop"):
            failures += stopped(result)
            continue
        blocks = [on_the_page(block) for block in blocks]
        if batch.get("expectNotKept"):
            # The browser kept no FM2: each success is that error, and none is counted.
            blocks = [block.replace(SUCCESS, NOT_KEPT) for block in blocks]
            summary = [re.sub(r"Converted \d+", "Converted 0", line) for line in summary]
        if batch.get("offline"):
            shown = result["offline"]
            if shown is None or shown["text"] != blocks[0]:
                failures.append("%s: offline, the page shows %r" % (result["id"], shown))
        if batch.get("glance"):
            failures += at_a_glance(result)
        if "foreignFetch" in batch and result["foreignFetch"] != "refused":
            failures.append("%s: the worker's request to another origin was %s"
                            % (result["id"], result["foreignFetch"]))
        texts = [item["text"] for item in result["items"]]
        if texts != blocks:
            for shown, printed in zip(texts + [""] * len(blocks), blocks + [""] * len(texts)):
                if shown != printed:
                    failures.append("%s: the page shows %r where the console prints %r"
                                    % (result["id"], shown, printed))
                    break
        if [line.rstrip("\n") for line in result["summary"]] != summary:
            failures.append("%s: summary %r, console %r" % (result["id"], result["summary"], summary))
        written = {}
        for item in result["items"]:
            succeeded = item["text"].endswith(SUCCESS)
            if item["written"] != succeeded or (item["output"] is not None) != succeeded:
                failures.append("%s: %s offers a download: %s, but says %r"
                                % (result["id"], item["name"], item["output"], item["text"]))
                continue
            if not succeeded:
                continue
            with open(os.path.join(console, item["output"]), "rb") as f:
                console_bytes = f.read()
            written[item["output"]] = console_bytes
            if item["saved"] is not None:
                with open(item["saved"], "rb") as f:
                    same = f.read() == console_bytes
            else:
                same = item["sha256"] == hashlib.sha256(console_bytes).hexdigest()
            if not same:
                failures.append("%s: %s differs from the console's" % (result["id"], item["output"]))
        if len(written) > 1:
            if result["zip"] is None:
                failures.append("%s: no zip of the FM2s" % result["id"])
            else:
                with zipfile.ZipFile(result["zip"]) as archive:
                    names = archive.namelist()
                    held = [archive.read(n) for n in names]
                    if archive.testzip() is not None:
                        failures.append("%s: the zip is damaged" % result["id"])
                if "zipNames" in batch:
                    if names != batch["zipNames"]:
                        failures.append("%s: the zip's entries are %r" % (result["id"], names))
                elif dict(zip(names, held)) != written:
                    failures.append("%s: the zip holds other bytes (%s)" % (result["id"], sorted(
                        set(names) ^ set(written))[:6]))
        for url in result["requests"]:
            if not url.startswith(server.url) or url[len(server.url):] not in PAGE_FILES:
                failures.append("%s: the page asked for %s" % (result["id"], url))
        failures += ["%s: %s" % (result["id"], error) for error in result["errors"]]
        memory = page_memory(result)
        print("%-12s %3d files: %.1f MiB (WebAssembly heap %.1f MiB)"
              % (result["id"], len(result["items"]), memory / 2**20, result["heapBytes"] / 2**20))
        # A header of 16 MiB is read whole, as on the console: its memory is the entry's.
        if memory >= MEMORY_BOUND and not batch.get("unbounded"):
            failures.append("%s: the page's memory is %.1f MiB" % (result["id"], memory / 2**20))
    return failures


def stopping(args, folder, work, result):
    """A long movie stopped: told as stopped with no FM2, then the next movie converted with the
    ROM kept, as the console converts it with that ROM."""
    failures = ["stop: %s" % error for error in result["errors"]]
    if result["stopped"] != [{"name": "stop.bkm",
                              "text": "Stopped while converting: no FM2 was made.\n"}]:
        failures.append("stop: after Stop the page shows %r" % result["stopped"])
    console = os.path.join(work, "console-stop")
    os.makedirs(console)
    for name in ("demo_run.bkm", "game.nes"):
        shutil.copy(os.path.join(folder, name), console)
    blocks, _ = console_run(args.exe, console, ["demo_run.bkm", "game.nes"])
    after = [item["text"] for item in result["items"]][1:]
    if after != blocks:
        failures.append("stop: then the page shows %r where the console prints %r" % (after, blocks))
    return failures


def at_a_glance(result):
    """The summary at the top, the failures linked, the announcement, the cards' kinds, the page
    within a phone's width in both colour schemes, and the list cleared."""
    failures = []
    glance = result["glance"]
    if glance["tally"] != "Converted 2 of 3 movies. Not converted:":
        failures.append("at a glance: the summary says %r" % glance["tally"])
    if glance["failures"] != [{"text": "snes.bkm: Error: Only NES movies can be converted; this "
                                       "movie is for another system.", "target": "snes.bkm"}]:
        failures.append("at a glance: the failures listed are %r" % glance["failures"])
    if glance["announced"] != "typical.bkm: converted, Warning: The ROM file is not the one the " \
                              "movie was recorded with.":
        failures.append("at a glance: announced %r" % glance["announced"])
    if glance["kinds"] != ["movie warned", "movie failed", "movie warned"]:
        failures.append("at a glance: the cards are %r" % glance["kinds"])
    if glance["queued"] != 0:
        failures.append("at a glance: %d files still shown waiting" % glance["queued"])
    for view, width in glance["widths"].items():
        if width > int(view.split("-")[0]):
            failures.append("at a glance: at %s the page is %d px wide" % (view, width))
    if glance["afterClear"] != {"cards": 0, "shown": False}:
        failures.append("at a glance: after Clear, %r" % glance["afterClear"])
    return failures


def check_in_core(args, work, server):
    """The page's check in FCEUX's core against the console's reelwright-sync, on projects for
    its test ROM (one in sync, one parting, one with no record): the same report, exit status and
    pictures, byte for byte, and the check's files asked for only once a check is."""
    sys.path.insert(0, os.path.join(ROOT, "sync", "tests"))
    import sync_movies
    folder = os.path.join(work, "check")
    os.makedirs(folder)
    with open(args.sync_rom, "rb") as f:
        rom = f.read()
    write(folder, "lag_test.nes", rom)
    buttons = sync_movies.random_buttons(900, seed=11)
    lag = sync_movies.lag_of(buttons)
    movies = {"in-sync.tasproj": sync_movies.project(rom, buttons, "json", lag),
              "parts.tasproj": sync_movies.project(rom, buttons, "bytes",
                                                   sync_movies.flipped(lag, {640})),
              "plain.bk2": sync_movies.project(rom, buttons, "none")}
    for name, data in movies.items():
        write(folder, name, data)
    expected = {}
    for name in movies:
        console = os.path.join(work, "check-console", name)
        os.makedirs(console)
        shutil.copy(os.path.join(folder, "lag_test.nes"), console)
        shutil.copy(os.path.join(folder, name), console)
        run = subprocess.run([args.sync_exe, "--pictures", "pictures", "--rom", "lag_test.nes", name],
                             cwd=console, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        pictures = {}
        for picture in sorted(os.listdir(os.path.join(console, "pictures"))):
            with open(os.path.join(console, "pictures", picture), "rb") as f:
                pictures["pictures/" + picture] = hashlib.sha256(f.read()).hexdigest()
        expected[name] = (run.stdout.decode(), run.returncode, pictures)
    manifest = {"url": server.url + "index.html", "chromium": args.chromium,
                "out": os.path.join(work, "check-page"),
                "batches": [{"id": "check", "drop": True, "check": True,
                             "files": [os.path.join(folder, n) for n in ["lag_test.nes"] + list(movies)]}]}
    result = drive(manifest, work)[0]
    failures = ["check: %s" % error for error in result["errors"]]
    checked = {item["name"]: item.get("check") for item in result["items"]}
    for name, (text, status, pictures) in expected.items():
        shown = checked.get(name)
        if shown is None:
            failures.append("check: %s offers no check in FCEUX's core" % name)
            continue
        if shown["text"] != text or shown["status"] != status:
            failures.append("check: %s shows %r (status %d) where the console prints %r (status %d)"
                            % (name, shown["text"], shown["status"], text, status))
        if {p["name"]: p["sha256"] for p in shown["pictures"]} != pictures:
            failures.append("check: %s shows other pictures than the console writes" % name)
        if "GPL-2.0-or-later" not in shown["notice"]:
            failures.append("check: %s shows no notice of the checker's licence" % name)
    # The pictures shown are the page's own Blobs, asked of no server.
    asked = [url[len(server.url):] if url.startswith(server.url) else url
             for url in result["requests"] if not url.startswith("blob:")]
    before = set(asked[:result["requestsBeforeCheck"]])
    if before & CHECK_FILES:
        failures.append("check: the page asked for the checker's files before a check: %s"
                        % sorted(before & CHECK_FILES))
    if not CHECK_FILES <= set(asked):
        failures.append("check: the checker's files were not asked for: %s" % asked)
    for url in asked:
        if url not in PAGE_FILES | CHECK_FILES:
            failures.append("check: the page asked for %s" % url)
    # The service worker keeps the page's files, and the checker's once a check has asked for them.
    kept = lambda urls: {url[len(server.url):] for url in urls}
    if kept(result["cachedBeforeCheck"]) & CHECK_FILES:
        failures.append("check: cached before any check: %s"
                        % sorted(kept(result["cachedBeforeCheck"]) & CHECK_FILES))
    if not CHECK_FILES <= kept(result["cachedAfterCheck"]):
        failures.append("check: the service worker keeps %s" % sorted(kept(result["cachedAfterCheck"])))
    print("check in FCEUX's core: %d movies, reports and pictures %s"
          % (len(expected), "as the console's" if not failures else "differ"))
    return failures


def timing(args, work, server):
    """The page's time on a large BK2 against the console's on one core with zlib, and on a BKM as
    long against the console's on one core, in turns, and its memory on that BKM played with a ROM
    (read through for the ROM's hash, then again). Returns the failures: an FM2 unlike the
    console's, memory over the bound (never a time)."""
    folder = os.path.join(work, "timing")
    os.makedirs(folder)
    name = write(folder, "long.bk2", large_bk2(args.timing_frames, 5))
    env = dict(os.environ, REELWRIGHT_INFLATE="zlib")
    failures = []

    def on_page(files, round_, compare=True):
        manifest = {"url": server.url + "index.html", "chromium": args.chromium,
                    "out": os.path.join(work, "timing-page-%s" % round_),
                    "batches": [{"id": "long", "files": [os.path.join(folder, f) for f in files]}]}
        with ProcessMemory() as processes:
            result = drive(manifest, work, converted=processes.freeze)[0]
        item = result["items"][0]
        same = None
        if compare:
            with open(item["saved"], "rb") as f, open(os.path.join(folder, "console.fm2"), "rb") as g:
                same = f.read() == g.read()
        shutil.rmtree(manifest["out"])
        memory = page_memory(result)
        if same is False:
            failures.append("%s: the page's FM2 differs from the console's" % files[0])
        if memory >= MEMORY_BOUND:
            failures.append("%s: the page's memory is %.1f MiB" % (files[0], memory / 2**20))
        on_page.processes = processes.peaks
        return item["milliseconds"] / 1000, memory, same

    def above_idle(peaks):
        return ("the page's renderer %.1f MiB, Chromium's other renderers %.1f MiB, browser process "
                "%.1f MiB above the idle page (%.1f, %.1f and %.1f)"
                % ((peaks["renderer"] - idle["renderer"]) / 2**20,
                   (peaks["other renderers"] - idle["other renderers"]) / 2**20,
                   (peaks["browser"] - idle["browser"]) / 2**20, idle["renderer"] / 2**20,
                   idle["other renderers"] / 2**20, idle["browser"] / 2**20))

    # The idle page: the example converted, as little as a page does.
    shutil.copy(os.path.join(ROOT, "examples", "demo_run.bkm"), os.path.join(folder, "idle.bkm"))
    on_page(["idle.bkm"], "idle", compare=False)
    idle = on_page.processes

    def rounds(movie, label, env=None):
        ratios = []
        for round_ in range(args.rounds):
            started = time.perf_counter()
            subprocess.run(["taskset", "-c", "0", args.exe, movie, "console.fm2"], cwd=folder,
                           env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           check=True)
            console = time.perf_counter() - started
            page, memory, same = on_page([movie], "%s-%d" % (label, round_))
            ratios.append(page / console)
            print("%s round %d: page %.2f s, console %.2f s: %.2f, memory %.1f MiB, same FM2: %s"
                  % (label, round_ + 1, page, console, page / console, memory / 2**20, same))
        return statistics.median(ratios)

    print("%d-frame BK2: the page in %.2f times the console on one core with zlib (median of %d)"
          % (args.timing_frames, rounds(name, "BK2", env), args.rounds))
    os.remove(os.path.join(folder, name))
    bkm = write(folder, "long.bkm", large_bkm(args.timing_frames, 6))
    print("%d-frame BKM: the page in %.2f times the console on one core (median of %d)"
          % (args.timing_frames, rounds(bkm, "BKM"), args.rounds))
    rom = write(folder, "game.nes", test_roms.GAME)
    subprocess.run([args.exe, bkm, rom], cwd=folder, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, check=True)
    os.replace(os.path.join(folder, bkm + ".fm2"), os.path.join(folder, "console.fm2"))
    page, memory, same = on_page([bkm, rom], args.rounds)
    print("%d-frame BKM with a ROM: page %.2f s, memory %.1f MiB, same FM2: %s; %s"
          % (args.timing_frames, page, memory / 2**20, same, above_idle(on_page.processes)))
    bound = (on_page.processes["renderer"] - idle["renderer"]) < MEMORY_BOUND
    if args.memory_gib:
        # A BKM of that size, its one frame line again and again: the page's memory, not the FM2
        # (which a browser may not keep whole) against the console's.
        os.remove(os.path.join(folder, bkm))
        line = b"|.|R......A|........|\r\n"
        with open(os.path.join(folder, "huge.bkm"), "wb") as f:
            f.write(b"MovieVersion BizHawk v0.0.1\r\nPlatform NES\r\n")
            block = line * ((64 << 20) // len(line))
            for _ in range((args.memory_gib << 30) // len(block)):
                f.write(block)
        page, memory, _ = on_page(["huge.bkm"], args.rounds + 1, compare=False)
        print("%d GiB BKM: page %.1f s, %s" % (args.memory_gib, page, above_idle(on_page.processes)))
        bound = bound and (on_page.processes["renderer"] - idle["renderer"]) < MEMORY_BOUND
    # The bound of the page's processes is reported, not asserted: other tabs or extensions of a
    # browser, and its collector, move it.
    print("the page's renderer within %d MiB above the idle page: %s" % (MEMORY_BOUND >> 20, bound))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    parser.add_argument("--frames", type=int, default=1_000_000)
    parser.add_argument("--timing-frames", type=int, default=10_000_000,
                        help="frames of the BK2 timed against the console (0: none)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--memory-gib", type=int, default=0,
                        help="also a BKM of this many GiB, for the page's process memory")
    parser.add_argument("--sync-exe", default=None,
                        help="the console's reelwright-sync, against which the page's check is tested")
    parser.add_argument("--sync-rom", default=None, help="reelwright-sync's test ROM")
    parser.add_argument("--screenshot", default=None,
                        help="where to keep a screenshot of the page after a conversion")
    args = parser.parse_args()
    args.exe = os.path.abspath(args.exe)
    if args.screenshot is None:
        args.screenshot = os.path.join(os.path.dirname(os.path.abspath(args.page)), "page-after-conversion.png")
    server = Server(os.path.abspath(args.page))
    work = tempfile.mkdtemp(prefix="reelwright-page-")
    try:
        failures = check(args, work, server)
        if args.sync_exe:
            args.sync_exe = os.path.abspath(args.sync_exe)
            failures += check_in_core(args, work, server)
        if args.timing_frames:
            failures += timing(args, work, server)
    finally:
        shutil.rmtree(work)
    for failure in failures:
        print("FAIL", failure)
    print("page test: %s" % ("failed" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
