// Inflates the same raw deflate stream with the browser's DecompressionStream("deflate-raw"),
// read a chunk at a time and taken whole, and with zlib compiled to WebAssembly, in turns, and
// reports each time in milliseconds.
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
    const streamedMs = performance.now() - started;
    // The same, taken whole by the browser in one call (the whole log in memory, which the page
    // can't afford, but the browser's fastest form of it): the faster of the two is the yardstick.
    started = performance.now();
    const whole = await new Response(
      blob.stream().pipeThrough(new DecompressionStream("deflate-raw"))).arrayBuffer();
    const wholeMs = performance.now() - started;
    if (whole.byteLength !== streamed) streamed = -1;
    const stream = Math.min(streamedMs, wholeMs);
    started = performance.now();
    const inflated = module._inflateAll(at, compressed.length) >>> 0;
    const zlib = performance.now() - started;
    rounds.push({ stream, streamedMs: streamedMs, wholeMs, zlib, streamed, inflated });
  }
  postMessage(rounds);
})();
