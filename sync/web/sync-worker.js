// The page's check in FCEUX's core (reelwright-sync compiled to WebAssembly, GPL-2.0-or-later:
// LICENSE.txt and NOTICE.txt beside this file). The page starts this worker only when a check is
// asked for, and hands it the ROM and the movie; it sends back the report as the console prints
// it, the exit status, and the pictures as PNG Blobs. Nothing leaves the machine.
"use strict";
importScripts("reelwright-sync.js");

let text = "";
let pictures = [];
const ready = createReelwrightSync({
  reelwrightFiles: [],
  syncText: (written) => { text += written; },
  syncPicture: (name, bytes) => { pictures.push({ name, png: new Blob([bytes], { type: "image/png" }) }); },
});

onmessage = async ({ data }) => {
  const module = await ready;
  module.reelwrightFiles = [data.rom, data.movie];
  text = "";
  pictures = [];
  const started = performance.now();
  let status = 2;
  try {
    status = module.ccall("reelwrightSyncCheck", "number",
                          ["string", "string", "number", "number"],
                          [data.rom.name, data.movie.name, data.json ? 1 : 0, data.tryOthers ? 1 : 0]);
  } catch (error) {
    text += "Error: The check could not run in this browser: " + error + "\n";
  }
  module.reelwrightFiles = [];
  postMessage({ id: data.id, text, status, pictures, milliseconds: performance.now() - started });
};
