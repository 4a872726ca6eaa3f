#!/usr/bin/env python3
"""The web page's choice of inflate, measured: zlib compiled to WebAssembly (what the page's
module links, synchronous) against the browser's own DecompressionStream("deflate-raw")
(asynchronous, so the page's synchronous reads would need Asyncify to use it), on the log of a
10M-frame BK2, in turns in one worker of Debian's Chromium, headless. Figures only.

    python3 bench/web_inflate.py [--frames 10000000] [--rounds 5]

Needs what web/build.sh and web/test.sh install (Emscripten, the zlib sources in
build-web/sources, Chromium, playwright-core in tests/web/node_modules).
"""

import argparse
import functools
import glob
import http.server
import json
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import zipfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import test_page  # noqa: E402


def raw_log(frames):
    """The raw deflate stream of a generated BK2's input log."""
    data = test_page.large_bk2(frames, 5)
    archive = zipfile.ZipFile(__import__("io").BytesIO(data))
    info = archive.getinfo("Input Log.txt")
    names, extra = struct.unpack("<HH", data[info.header_offset + 26:info.header_offset + 30])
    start = info.header_offset + 30 + names + extra
    return data[start:start + info.compress_size], info.file_size


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--frames", type=int, default=10_000_000)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    zlib_dir = glob.glob(os.path.join(ROOT, "build-web", "sources", "zlib-*"))[0]
    work = tempfile.mkdtemp(prefix="reelwright-inflate-")
    try:
        for name in ("index.html", "page.js", "worker.js"):
            shutil.copy(os.path.join(ROOT, "bench", "web", name), work)
        with open(os.path.join(work, "worker.js")) as f:
            worker = f.read().replace("ROUNDS", str(args.rounds))
        with open(os.path.join(work, "worker.js"), "w") as f:
            f.write(worker)
        compressed, size = raw_log(args.frames)
        with open(os.path.join(work, "log.deflate"), "wb") as f:
            f.write(compressed)
        sources = [os.path.join(zlib_dir, s) for s in
                   ("adler32.c", "crc32.c", "inffast.c", "inflate.c", "inftrees.c", "zutil.c")]
        env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
        subprocess.run(["emcc", "-O3", "-msimd128", "-I", zlib_dir,
                        os.path.join(ROOT, "bench", "web", "zlib_inflate.c")] + sources +
                       ["-sENVIRONMENT=worker", "-sMODULARIZE=1", "-sEXPORT_NAME=createZlib",
                        "-sINITIAL_MEMORY=64MB", "-sEXPORTED_FUNCTIONS=['_malloc']",
                        "-o", os.path.join(work, "zlib_inflate.js")], check=True, env=env)
        handler = functools.partial(test_page.Quiet, directory=work)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        script = """
import { chromium } from "playwright-core";
const browser = await chromium.launch({ executablePath: %s, args: ["--no-sandbox"] });
const page = await browser.newPage();
await page.goto(%s);
await page.waitForFunction(() => window.rounds !== undefined, null, { timeout: 0 });
console.log(JSON.stringify(await page.evaluate(() => window.rounds)));
await browser.close();
""" % (json.dumps(shutil.which("chromium") or "/usr/bin/chromium"),
       json.dumps("http://127.0.0.1:%d/index.html" % server.server_address[1]))
        # The driver finds playwright-core where web/test.sh installed it.
        os.symlink(os.path.join(ROOT, "tests", "web", "node_modules"),
                   os.path.join(work, "node_modules"))
        driver = os.path.join(work, "driver.mjs")
        with open(driver, "w") as f:
            f.write(script)
        out = subprocess.run(["node", driver], check=True, capture_output=True, text=True,
                             cwd=work).stdout
        rounds = json.loads(out)
        for r in rounds:
            assert r["streamed"] == size and r["inflated"] == size, r
        ratio = statistics.median(r["stream"] / r["zlib"] for r in rounds)
        print("%d-frame log (%.0f MB, %.1f MB compressed), %d rounds in turns:"
              % (args.frames, size / 1e6, len(compressed) / 1e6, len(rounds)))
        print("  zlib in WebAssembly (with CRC-32): median %.0f ms"
              % statistics.median(r["zlib"] for r in rounds))
        print("  DecompressionStream(\"deflate-raw\"), read a chunk at a time: median %.0f ms, "
              "taken whole: median %.0f ms" % (statistics.median(r["streamedMs"] for r in rounds),
                                                statistics.median(r["wholeMs"] for r in rounds)))
        print("  DecompressionStream at its faster form against zlib: %.2f (median of per-round "
              "ratios)" % ratio)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
