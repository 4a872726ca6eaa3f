// The page's reader: reads the movie and ROM files for the converting worker, which waits on
// each read. The bytes are read with a stream into one buffer that every read hands back and
// then copied into memory the two workers share: FileReaderSync makes a new buffer of each read,
// which the browser lets go only when it collects (a 2 GiB movie kept 2 GiB). Used only where
// the page is cross-origin isolated (the host sends the headers web/README.md gives): memory is
// shared between workers only there.
"use strict";

// The shared memory: a control word (0 idle, 1 asked, 2 read, 3 failed), the file's number, the
// read's size and the list of files it is in, its offset as a double, and the bytes.
let control = null;
let offset = null;
let bytes = null;
let buffer = null;  // the stream's buffer, handed back by each read
let files = [];
let listed = 0;            // the number of the last list of files sent
let listArrived = null;    // resolves when the next list comes
let nextList = new Promise((resolve) => { listArrived = resolve; });

// The stream a file is being read through, kept while reads follow one another: most of a movie
// is read in order, and a stream started for each read would cost more than its bytes.
let open = null;  // { file, at, reader }: the stream's next byte is `at` of `file`

// Reads `size` bytes at `at` of `file` into the stream's buffer; false when the browser can't.
async function readInto(file, at, size) {
  if (buffer === null) buffer = new ArrayBuffer(bytes.length);
  if (open === null || open.file !== file || open.at !== at) {
    if (open !== null) open.reader.cancel().catch(() => {});
    open = { file, at, reader: file.slice(at).stream().getReader({ mode: "byob" }) };
  }
  let filled = 0;
  try {
    while (filled < size) {
      const { done, value } = await open.reader.read(new Uint8Array(buffer, filled, size - filled));
      if (done) break;
      buffer = value.buffer;
      filled += value.byteLength;
    }
  } catch (error) {
    open = null;
    throw error;
  }
  open.at += filled;
  return filled === size;
}

async function serve() {
  for (;;) {
    const asked = Atomics.waitAsync(control, 0, 0);
    if (asked.async) await asked.value;
    if (Atomics.load(control, 0) !== 1) continue;
    // The list the file is in was sent first, but may come after the ask.
    while (listed < control[3]) await nextList;
    const file = files[control[1]];
    const size = control[2];
    let read = false;
    try {
      read = file !== undefined && await readInto(file, offset[0], size);
      if (read) bytes.set(new Uint8Array(buffer, 0, size));
    } catch (error) {
      read = false;
    }
    Atomics.store(control, 0, read ? 2 : 3);
    Atomics.notify(control, 0);
    // The converting worker takes the bytes and sets the word back to 0.
    const taken = Atomics.waitAsync(control, 0, read ? 2 : 3);
    if (taken.async) await taken.value;
  }
}

onmessage = (event) => {
  if (event.data.shared) {
    const { shared, dataBytes } = event.data;
    control = new Int32Array(shared, 0, 4);
    offset = new Float64Array(shared, 16, 1);
    bytes = new Uint8Array(shared, 24, dataBytes);
    serve();
    postMessage({ started: true });
  }
  // The files the converting worker reads by number, sent before any read of them.
  if (event.data.files) {
    files = event.data.files;
    listed = event.data.list;
    const arrived = listArrived;
    nextList = new Promise((resolve) => { listArrived = resolve; });
    arrived();
  }
};
