// The page's worker: runs the converter's module on the files the page hands it, one batch at a
// time, and sends back what became of each: the console's text for it and, for a movie, its FM2
// as a Blob. The files are read in blocks, by the reader's worker where the page is cross-origin
// isolated (reader.js), else here with FileReaderSync; nothing leaves the machine.
"use strict";
importScripts("reelwright.js");

let parts = [];  // the FM2 of the movie being converted, as Blobs of kPartBytes
// The FM2's blocks are gathered into parts of a few MiB before each becomes a Blob: a Blob a
// block cost much of a long movie's time.
const kPartBytes = 4 << 20;
const gathered = new Uint8Array(kPartBytes);
let gatheredBytes = 0;

function flushPart() {
  if (gatheredBytes > 0) parts.push(new Blob([gathered.subarray(0, gatheredBytes)]));
  gatheredBytes = 0;
}

function gather(bytes) {
  if (gatheredBytes + bytes.length > kPartBytes) flushPart();
  if (bytes.length >= kPartBytes) {
    parts.push(new Blob([bytes]));
    return;
  }
  gathered.set(bytes, gatheredBytes);
  gatheredBytes += bytes.length;
}
let text = "";   // the console's text of the file at hand
let outputName = "";

const ready = createReelwright({
  reelwrightFiles: [],
  reelwrightText: (written) => { text += written; },
  reelwrightOutputName: (name) => { outputName = name; },
  // The bytes are a view of the module's memory, copied before the next block is written; the
  // browser holds the FM2, the worker's heap a part of it at most.
  reelwrightOutput: gather,
});

// The reader's worker and the memory shared with it, where the page is cross-origin isolated.
// The module's reads (web/browser_file.cpp) wait on it, a piece of this size at a time: each
// piece is a round trip between the workers, and the buffers of this size are what reading
// takes, whatever the movie's size.
const kReadBytes = 1 << 20;
let reader = null;
let lists = 0;
// The shared memory once the reader runs (none without it): a worker's own worker starts only
// while its parent's thread is free, so nothing waits on the reader before that.
let readerStarted = Promise.resolve(null);
if (self.crossOriginIsolated && typeof Atomics.waitAsync === "function") {
  const shared = new SharedArrayBuffer(24 + kReadBytes);
  reader = new Worker("reader.js");
  readerStarted = new Promise((resolve) => {
    reader.onmessage = () => resolve(shared);
    reader.onerror = () => resolve(null);  // read here, then, as without isolation
  });
  reader.postMessage({ shared, dataBytes: kReadBytes });
}

// The module's view of the shared memory, which its reads (web/browser_file.cpp) use.
function shareWith(module, shared) {
  if (shared === null) {
    reader = null;
    return;
  }
  module.reelwrightShared = {
    control: new Int32Array(shared, 0, 4),
    offset: new Float64Array(shared, 16, 1),
    bytes: new Uint8Array(shared, 24, kReadBytes),
  };
}

// Hands the reader the files the module reads by number; each read names the list it is in.
function listFiles(module, files) {
  if (reader === null) return;
  reader.postMessage({ files, list: ++lists });
  module.reelwrightShared.list = lists;
}

// The message of an FM2 the browser could not keep, in place of the console's success.
const kNotKept = "Error: The browser could not keep the output file. No FM2 was made.\n";

// Whether the browser kept the Blob: its last bytes read back.
async function keptWhole(blob) {
  try {
    const last = await blob.slice(Math.max(0, blob.size - 16)).arrayBuffer();
    return last.byteLength === Math.min(16, blob.size);
  } catch (error) {
    return false;
  }
}

// Whether the browser can read the file at all: a dropped folder is a File that can't be.
function openable(file) {
  try {
    new FileReaderSync().readAsArrayBuffer(file.slice(0, 1));
    return true;
  } catch (error) {
    return false;
  }
}

function taken() {
  const shown = text;
  text = "";
  return shown;
}

// The CRC-32 of each Blob, read back 1 MiB at a time into the module's memory, for the zip of
// every FM2. The Blob is read into one buffer that each read hands back, so that reading an FM2
// of any size leaves nothing behind for the collector.
async function crcsOf(module, blobs) {
  const kStep = 1 << 20;
  const at = module._malloc(kStep);
  let buffer = new ArrayBuffer(kStep);
  const crcs = [];
  try {
    for (const blob of blobs) {
      const reader = blob.stream().getReader({ mode: "byob" });
      let crc = 0;
      for (;;) {
        const { done, value } = await reader.read(new Uint8Array(buffer));
        buffer = value.buffer;  // the buffer read into, handed back (empty at the end)
        if (done) break;
        module.HEAPU8.set(value, at);
        crc = module._reelwrightCrc(crc, at, value.length);
      }
      crcs.push(crc >>> 0);
    }
  } finally {
    module._free(at);
  }
  return crcs;
}

// The worker's memory as the page reports it: the WebAssembly heap, which only grows.
function heapBytes(module) {
  return module.HEAP8.length;
}

// The module's state for the worker's calls, opened with the module.
const opened = Promise.all([ready, readerStarted]).then(([module, shared]) => {
  shareWith(module, shared);
  return { module, page: module._reelwrightOpenPage() };
});

// Every file handed over since the ROMs were last forgotten, by the number the module reads it
// by: a ROM read in one batch is read again for a movie of a later one (its digests are read
// only when a movie names one), so its number must stay its own.
let known = [];

// The progress of the movie being converted, sent to the page a few times a second.
let lastProgress = 0;
function progress(read, size) {
  const now = performance.now();
  if (now - lastProgress < 100) return;
  lastProgress = now;
  postMessage({ kind: "progress", read, size });
}

onmessage = async (event) => {
  const { module, page } = await opened;
  module.reelwrightProgress = progress;
  if (event.data.forgetRoms) {
    module._reelwrightForgetRoms(page);
    known = [];
    return;
  }
  if (event.data.restoreRoms) {
    // A worker started again after a stop: the ROMs kept before, read again without a word.
    for (const rom of event.data.restoreRoms) {
      known.push(rom);
      module.reelwrightFiles = known;
      listFiles(module, known);
      module.ccall("reelwrightAddRom", "number", ["number", "number", "string"],
                   [page, known.length - 1, rom.name]);
      taken();
    }
    return;
  }
  if (event.data.crcsOf) {
    // An FM2 the browser can't read back (its storage full) is offered alone, not in the zip.
    const crcs = await crcsOf(module, event.data.crcsOf).catch(() => null);
    postMessage({ kind: "crcs", crcs });
    return;
  }
  const files = event.data.files;
  const first = known.length;
  known = known.concat(files);
  module.reelwrightFiles = known;
  listFiles(module, known);
  const call = (name, index) =>
    module.ccall(name, "number", ["number", "number", "string"], [page, first + index, files[index].name]);
  // The ROMs first, as on the console: a ROM refused converts none of the movies beside it.
  const movies = [];
  let refused = false;
  for (let i = 0; i < files.length; ++i) {
    if (!call("reelwrightIsRom", i)) {
      movies.push(i);
      continue;
    }
    const kept = call("reelwrightAddRom", i) === 1;
    postMessage({ kind: "rom", name: files[i].name, kept, text: taken() });
    refused = refused || !kept;
  }
  if (!refused) {
    let written = 0;
    for (const i of movies) {
      postMessage({ kind: "converting", name: files[i].name });
      parts = [];
      gatheredBytes = 0;
      outputName = "";
      const started = performance.now();
      const ok = module.ccall("reelwrightConvert", "number",
                              ["number", "number", "string", "number", "number"],
                              [page, first + i, files[i].name, movies.length > 1 ? 1 : 0,
                               openable(files[i]) ? 1 : 0]) === 1;
      flushPart();
      let fm2 = ok ? new Blob(parts, { type: "application/octet-stream" }) : null;
      parts = [];
      let kept = ok;
      // Written only once the browser has kept it: its last bytes are read back (a browser out
      // of room for Blobs, as a private window may be, hands back none).
      if (fm2 !== null && !(await keptWhole(fm2))) {
        kept = false;
        fm2 = null;
        text = text.replace(/Output file written successfully\.\n$/, kNotKept);
      }
      const milliseconds = performance.now() - started;
      written += kept ? 1 : 0;
      postMessage({
        kind: "movie", name: files[i].name, output: outputName, written: kept,
        text: taken(), fm2, milliseconds, heapBytes: heapBytes(module),
      });
    }
    if (movies.length > 1) {
      module._reelwrightSummary(page, written, movies.length);
      postMessage({ kind: "summary", text: taken() });
    }
  } else if (movies.length > 1) {
    // Of several movies, none was converted, as the console ends such a run.
    module._reelwrightSummary(page, 0, movies.length);
    postMessage({ kind: "summary", text: taken() });
  }
  postMessage({ kind: "done", heapBytes: heapBytes(module) });
};
