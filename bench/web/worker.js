// Inflates the same raw deflate stream with the browser's DecompressionStream("deflate-raw")
// and with zlib compiled to WebAssembly, in turns, and reports each time in milliseconds.
"use strict";
importScripts("zlib_inflate.js");
(async () => {
  const module = await createZlib();
  const blob = await (await fetch("log.deflate")).blob();
  const compressed = new Uint8Array(await blob.arrayBuffer());
  const at = module._malloc(compressed.length);
  module.HEAPU8.set(compressed, at);
  const rounds = [];
  for (let round = 0; round < ROUNDS; ++round) {
    let started = performance.now();
    const reader = blob.stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
    let streamed = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      streamed += value.length;
    }
    const stream = performance.now() - started;
    started = performance.now();
    const inflated = module._inflateAll(at, compressed.length) >>> 0;
    const zlib = performance.now() - started;
    rounds.push({ stream, zlib, streamed, inflated });
  }
  postMessage(rounds);
})();
