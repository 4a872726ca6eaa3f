// The page: takes the dropped or chosen files, hands them to the worker, and shows what became
// of each movie as the console tells it, with a download of its FM2 once it was written
// successfully, and one zip of every FM2 when there are several.
"use strict";

let worker = startWorker();
const results = document.getElementById("results");
const status = document.getElementById("status");
const romList = document.getElementById("rom-list");
const announce = document.getElementById("announce");
const queueList = document.getElementById("queue");
let current = null;  // the batch the worker converts: {stop}
let shownMovies = 0;  // movies shown since the list was last cleared
let convertedMovies = 0;
const failedCards = [];  // {id, name, line} of each movie that failed, for the summary
const written = [];  // {name, fm2, crc} of every FM2 converted on this page (crc once zipped)
const romFiles = new Map();  // the ROMs kept, by name, for a check in FCEUX's core
let checker = null;  // the worker of the check in FCEUX's core, started when one is asked for
const pictureBlobs = new Map();  // the PNG of each picture a check showed, by its object URL
let checks = Promise.resolve();
let allUrl = null;
let busy = Promise.resolve();

function startWorker() {
  const started = new Worker("worker.js");
  started.addEventListener("error", (event) => {
    status.textContent = "The converter could not run in this browser: " + (event.message || "an error");
  });
  return started;
}

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

// The lines of a movie's console text that tell its outcome: its warnings and its last line.
function outcomeLines(text) {
  return text.split("\n").filter((line) =>
    /^(Error|Warning): /.test(line) || line === "Output file written successfully." ||
    line.startsWith("Movies that begin with a savestate"));
}

// One movie's card: a row with its outcome as the console prints it, its download and check,
// and the rest of its console text on demand.
function card(name, text, kind) {
  const section = element("article", "movie " + kind);
  section.id = "movie-" + (++shownMovies);
  section.setAttribute("aria-label", name);
  const row = element("div", "row");
  const icon = element("span", "icon", kind === "failed" ? "✗" : kind === "warned" ? "!" : "✓");
  icon.setAttribute("aria-hidden", "true");
  const outcome = element("div", "outcome");
  for (const line of outcomeLines(text)) {
    outcome.append(element("p", line.startsWith("Warning: ") ? "warning" : line.startsWith("Error: ") ? "error" : "", line));
  }
  row.append(icon, element("h3", "", name), outcome);
  const details = element("details");
  details.append(element("summary", "", "The console's text"), element("pre", "", text));
  section.append(row, details);
  return section;
}

// The summary at the top: the movies converted of those shown, and the failures, first, each
// linked to its card.
function summarize() {
  const batch = document.getElementById("batch");
  batch.hidden = shownMovies === 0 && queueList.childElementCount === 0;
  document.getElementById("tally").textContent =
    "Converted " + convertedMovies + " of " + (convertedMovies + failedCards.length) + " movies." +
    (failedCards.length ? " Not converted:" : "");
  const list = document.getElementById("failures");
  list.replaceChildren(...failedCards.map((failed) => {
    const item = element("li");
    const link = element("a", "", failed.name);
    link.href = "#" + failed.id;
    item.append(link, ": " + failed.line);
    return item;
  }));
}

// Tells a screen reader what became of a movie.
function tell(name, line, kind) {
  announce.textContent = name + ": " + (kind === "failed" ? "not converted, " + line
    : kind === "warned" ? "converted, " + line : "converted");
}

function showMovie(message, movieFile) {
  const warned = message.written && /^Warning: /m.test(message.text);
  const kind = message.written ? (warned ? "warned" : "written") : "failed";
  const section = card(message.name, message.text, kind);
  const row = section.querySelector(".row");
  if (message.written) {
    const link = element("a", "button", "Download " + message.output);
    link.href = URL.createObjectURL(message.fm2);
    link.download = message.output;
    row.append(link);
    written.push({ name: message.output, fm2: message.fm2, crc: null, url: link.href });
    // Played with a ROM, the movie can be checked in FCEUX's core with that ROM.
    const rom = /^ROM file: (.*)$/m.exec(message.text);
    if (rom && romFiles.has(rom[1]) && movieFile) {
      const button = element("button", "check-button", "Check in FCEUX's core");
      button.type = "button";
      button.addEventListener("click", () => {
        button.disabled = true;
        checkMovie(section, romFiles.get(rom[1]), movieFile);
      });
      row.append(button);
    }
    ++convertedMovies;
  }
  const lines = outcomeLines(message.text);
  const line = (kind === "failed" ? lines.filter((l) => l.startsWith("Error: ")).pop()
                                  : lines.find((l) => l.startsWith("Warning: "))) || lines.pop() || "";
  if (kind === "failed") failedCards.push({ id: section.id, name: message.name, line });
  section.dataset.milliseconds = String(message.milliseconds);
  section.dataset.heapBytes = String(message.heapBytes);
  results.append(section);
  tell(message.name, line, kind);
  summarize();
}

function showRom(message, romFile) {
  if (message.kept) {
    if (romFile) romFiles.set(message.name, romFile);
    document.getElementById("roms").hidden = false;
    romList.append(element("li", "", message.name));
    return;
  }
  const section = card(message.name, message.text, "failed");
  const line = outcomeLines(message.text).pop() || "";
  failedCards.push({ id: section.id, name: message.name, line });
  results.append(section);
  tell(message.name, line, "failed");
  summarize();
}

// A zip archive without zip64 holds at most 4 GiB.
const kZipBytes = 0xFFFFFFFF;

// Offers the zip of every FM2 once there are several, after the worker has taken the CRC-32
// of each FM2 not yet in a zip.
async function offerAll() {
  const all = document.getElementById("all");
  const note = document.getElementById("all-note");
  note.hidden = true;
  const bytes = written.reduce((sum, entry) => sum + entry.fm2.size + 76 + 2 * entry.name.length, 22);
  if (written.length < 2 || bytes > kZipBytes) {
    all.hidden = true;
    if (written.length >= 2) {
      note.textContent = "No zip of them all: a zip holds at most 4 GiB. Download each FM2 above.";
      note.hidden = false;
    }
    return;
  }
  const missing = written.filter((entry) => entry.crc === null);
  if (missing.length > 0) {
    const crcs = await new Promise((resolve) => {
      worker.onmessage = ({ data }) => { if (data.kind === "crcs") resolve(data.crcs); };
      worker.postMessage({ crcsOf: missing.map((entry) => entry.fm2) });
    });
    if (crcs === null) {
      all.hidden = true;
      note.textContent = "No zip of them all: the browser could not read the FM2s back. Download each FM2 above.";
      note.hidden = false;
      return;
    }
    missing.forEach((entry, i) => { entry.crc = crcs[i]; });
  }
  if (allUrl) URL.revokeObjectURL(allUrl);
  allUrl = URL.createObjectURL(storedZip(written));
  document.getElementById("download-all").href = allUrl;
  all.hidden = false;
}

// Shows the files of a batch as waiting, until each is done.
function enqueue(files) {
  const items = files.map((file) => element("li", "", file.name));
  queueList.append(...items);
  summarize();
  return items;
}

// The bar of the movie being converted: shown once it takes more than a moment.
const progressRow = document.getElementById("progress-row");
const progressBar = document.getElementById("progress");
function showProgress(name, read, size, since) {
  if (performance.now() - since < 300) return;
  progressRow.hidden = false;
  document.getElementById("progress-name").textContent = name;
  progressBar.max = Math.max(size, 1);
  progressBar.value = read;
}

// Converts one batch of files, as one call of the console program converts the files dropped
// on it; batches wait for the one before. Stop ends the batch: the worker is started again
// with the ROMs kept, and the movie converting and those waiting are told as stopped.
function convert(fileList) {
  // Taken now: the picker's list is emptied once the picker is reset.
  const files = Array.from(fileList);
  if (files.length === 0) return;
  const waiting = enqueue(files);
  busy = busy.then(() => new Promise((resolve) => {
    let converting = null;
    let since = 0;
    const finish = () => {
      current = null;
      progressRow.hidden = true;
      waiting.forEach((item) => item.remove());
      summarize();
      resolve();
    };
    const doneWith = (name) => {
      const at = waiting.findIndex((item) => item.textContent === name);
      if (at >= 0) waiting.splice(at, 1)[0].remove();
    };
    current = {
      stop: () => {
        worker.terminate();
        worker = startWorker();
        if (romFiles.size > 0) worker.postMessage({ restoreRoms: Array.from(romFiles.values()) });
        for (const item of waiting) {
          const name = item.textContent;
          if (files.some((file) => file.name === name && romFiles.has(name))) continue;
          const text = name === converting ? "Stopped while converting: no FM2 was made.\n"
                                           : "Stopped before it was converted: no FM2 was made.\n";
          const section = card(name, text, "failed");
          failedCards.push({ id: section.id, name, line: text.trim() });
          results.append(section);
        }
        status.textContent = "Stopped.";
        tell(converting || "The conversion", "stopped", "failed");
        finish();
      },
    };
    worker.onmessage = ({ data }) => {
      if (data.kind === "converting") {
        converting = data.name;
        since = performance.now();
        status.textContent = "Converting " + data.name + "…";
      }
      if (data.kind === "progress") showProgress(converting, data.read, data.size, since);
      if (data.kind === "rom") {
        doneWith(data.name);
        showRom(data, files.find((file) => file.name === data.name));
      }
      if (data.kind === "movie") {
        doneWith(data.name);
        progressRow.hidden = true;
        showMovie(data, files.find((file) => file.name === data.name));
      }
      if (data.kind === "summary") results.append(element("p", "summary", data.text));
      if (data.kind === "done") {
        document.body.dataset.heapBytes = String(data.heapBytes);
        offerAll().then(() => {
          status.textContent = "Done.";
          finish();
        });
      }
    };
    status.textContent = "Reading…";
    worker.postMessage({ files });
  }));
}

document.getElementById("stop").addEventListener("click", () => { if (current) current.stop(); });

// Clears the list: every card, its FM2 and pictures let go, the zip of them all too.
document.getElementById("clear").addEventListener("click", () => {
  for (const entry of written) URL.revokeObjectURL(entry.url);
  written.length = 0;
  for (const url of pictureBlobs.keys()) URL.revokeObjectURL(url);
  pictureBlobs.clear();
  if (allUrl) URL.revokeObjectURL(allUrl);
  allUrl = null;
  document.getElementById("all").hidden = true;
  document.getElementById("all-note").hidden = true;
  results.replaceChildren();
  failedCards.length = 0;
  shownMovies = 0;
  convertedMovies = 0;
  summarize();
});

const drop = document.getElementById("drop");
drop.addEventListener("dragover", (event) => {
  event.preventDefault();
  drop.classList.add("over");
});
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  convert(event.dataTransfer.files);
});
// A file dropped beside the zone is converted too, rather than opened by the browser.
window.addEventListener("dragover", (event) => event.preventDefault());
window.addEventListener("drop", (event) => {
  event.preventDefault();
  if (!drop.contains(event.target)) convert(event.dataTransfer.files);
});
const pick = document.getElementById("pick");
pick.addEventListener("change", () => {
  convert(pick.files);
  pick.value = "";
});
document.getElementById("forget-roms").addEventListener("click", () => {
  busy = busy.then(() => worker.postMessage({ forgetRoms: true }));
  romFiles.clear();
  romList.replaceChildren();
  document.getElementById("roms").hidden = true;
});

// Checks the movie in FCEUX's core with the ROM, in the checker's own worker (reelwright-sync
// compiled to WebAssembly, GPL-2.0-or-later), whose files load only now; shows its report as
// the console prints it, and its pictures. Checks wait for the one before.
function checkMovie(section, romFile, movieFile) {
  const shown = element("section", "check");
  shown.setAttribute("aria-label", "Check of " + movieFile.name + " in FCEUX's core");
  const state = element("p", "check-status", "Checking in FCEUX's core…");
  state.setAttribute("role", "status");
  shown.append(element("h4", "", "In FCEUX's core"), state);
  section.append(shown);
  if (checker === null) {
    checker = new Worker("check/sync-worker.js");
    checker.addEventListener("error", (event) => {
      state.textContent = "The check could not run in this browser: " + (event.message || "an error");
    });
  }
  checks = checks.then(() => new Promise((resolve) => {
    checker.onmessage = ({ data }) => {
      state.textContent = data.status === 0 ? "Checked." : data.status === 1 ? "Checked: the run parts." : "Not checked.";
      shown.dataset.status = String(data.status);
      shown.dataset.milliseconds = String(data.milliseconds);
      shown.append(element("pre", "check-report", data.text));
      for (const picture of data.pictures) {
        const figure = element("figure", "picture");
        const image = element("img");
        image.src = URL.createObjectURL(picture.png);
        pictureBlobs.set(image.src, picture.png);
        image.alt = "FCEUX's frame, " + picture.name;
        image.width = 256;
        image.height = 240;
        figure.append(image, element("figcaption", "", picture.name));
        shown.append(figure);
      }
      const notice = element("p", "check-notice");
      const licence = element("a", "", "GPL-2.0-or-later");
      licence.href = "check/LICENSE.txt";
      const notices = element("a", "", "notices and where its source is");
      notices.href = "check/NOTICE.txt";
      notice.append("Checked by reelwright-sync, FCEUX's core compiled for the browser: ", licence,
                    " (", notices, ").");
      shown.append(notice);
      resolve();
    };
    checker.postMessage({ rom: romFile, movie: movieFile });
  }));
}

// The service worker (sw.js) keeps the page's files, so that it opens with no network once
// visited, and the checker's once a check has asked for them.
if ("serviceWorker" in navigator) navigator.serviceWorker.register("sw.js").catch(() => {});

// A movie's name as a zip entry any system unpacks into the folder it is unpacked in: the
// browser's own rules for a download's name (no path, no control or direction character, no
// name Windows keeps for a device, no leading or trailing dot or space).
function safeName(name) {
  let safe = name.replace(/[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, "_")
    .replace(/[\\/:*?"<>|]/g, "_")
    .replace(/^[. ]+/, "_")
    .replace(/[. ]+$/, "_");
  if (/^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\.|$)/i.test(safe)) safe = "_" + safe;
  return safe === "" ? "_" : safe;
}

// A zip archive of the FM2s, stored (FM2s are text, but a stored archive is written without
// reading them back): each entry's CRC-32 came with it from the converter.
function storedZip(entries) {
  const encoder = new TextEncoder();
  const parts = [];
  const directory = [];
  let offset = 0;
  const now = new Date();
  const time = (now.getHours() << 11) | (now.getMinutes() << 5) | (now.getSeconds() >> 1);
  const date = ((now.getFullYear() - 1980) << 9) | ((now.getMonth() + 1) << 5) | now.getDate();
  const used = new Set();
  for (const entry of entries) {
    const safe = safeName(entry.name);
    let name = safe;
    for (let n = 2; used.has(name.toLowerCase()); ++n) name = safe.replace(/\.fm2$/, " (" + n + ").fm2");
    used.add(name.toLowerCase());
    const nameBytes = encoder.encode(name);
    const size = entry.fm2.size;
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 10, true);
    local.setUint16(6, 0x0800, true);  // names in UTF-8
    local.setUint16(10, time, true);
    local.setUint16(12, date, true);
    local.setUint32(14, entry.crc, true);
    local.setUint32(18, size, true);
    local.setUint32(22, size, true);
    local.setUint16(26, nameBytes.length, true);
    parts.push(local.buffer, nameBytes, entry.fm2);
    const central = new DataView(new ArrayBuffer(46));
    central.setUint32(0, 0x02014b50, true);
    central.setUint16(4, 20, true);
    central.setUint16(6, 10, true);
    central.setUint16(8, 0x0800, true);
    central.setUint16(12, time, true);
    central.setUint16(14, date, true);
    central.setUint32(16, entry.crc, true);
    central.setUint32(20, size, true);
    central.setUint32(24, size, true);
    central.setUint16(28, nameBytes.length, true);
    central.setUint32(42, offset, true);
    directory.push(central.buffer, nameBytes);
    offset += 30 + nameBytes.length + size;
  }
  const directorySize = directory.reduce((sum, part) => sum + part.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, directorySize, true);
  end.setUint32(16, offset, true);
  return new Blob(parts.concat(directory, [end.buffer]), { type: "application/zip" });
}
