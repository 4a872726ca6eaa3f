// Drives the web page in the system's Chromium, headless, as a user would: each batch of files
// is given to a fresh page (picked with the file button, or dropped on the drop zone), and what
// the page shows of each file is read back, with every FM2 it offers downloaded.
//
//   node drive_page.mjs MANIFEST.json
//
// The manifest: {url, chromium, out, screenshot, batches: [{id, files: [path], drop, check}]}.
// Writes out/results.json: for each batch, what each file showed, the downloads' paths, the
// WebAssembly heap, the worker's JavaScript heap and ArrayBuffers, and every request the page
// made. With `check`, each movie offering a check in FCEUX's core is checked after the
// conversions, and its report, exit status and pictures (names and SHA-256) are read back, with
// the requests made before the first check.
import { readFileSync, writeFileSync, mkdirSync } from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

const manifest = JSON.parse(readFileSync(process.argv[2], "utf8"));
// Chromium's shared memory goes to /tmp, not /dev/shm, which a container may keep small.
const browser = await chromium.launch({
  executablePath: manifest.chromium,
  args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
});
// The longest a batch's conversion or a check may take: a page that never ends one fails the
// test with what it shows, where waiting longer would only stop the machine's run unexplained.
const kLongest = 20 * 60 * 1000;
// `promise`, or the test failed with `why` when it has not settled within a minute.
function withinAMinute(page, promise, why) {
  let timer;
  const late = new Promise((resolve) => { timer = setTimeout(resolve, 60000); })
    .then(() => failWith(page, why));
  return Promise.race([promise.finally(() => clearTimeout(timer)), late]);
}
async function failWith(page, why) {
  const status = await page.locator("#status").textContent().catch(() => "(no page)");
  console.error(`drive_page: ${why}; the page's status: ${status}`);
  process.exit(1);
}
const cdp = await browser.newBrowserCDPSession();

// The JavaScript heap of the page's worker, asked of the browser. A worker stopped and started
// again may still be listed, and never answers: the newest worker asked first, each given a few
// seconds.
async function heapUsage(targetId) {
  const { sessionId } = await cdp.send("Target.attachToTarget", { targetId, flatten: false });
  let listen = null;
  const reply = new Promise((resolve) => {
    listen = (event) => {
      if (event.sessionId !== sessionId) return;
      const message = JSON.parse(event.message);
      if (message.id === 1) resolve(message.result);
    };
    cdp.on("Target.receivedMessageFromTarget", listen);
  });
  const late = new Promise((resolve) => setTimeout(() => resolve(null), 5000));
  await cdp.send("Target.sendMessageToTarget", {
    sessionId, message: JSON.stringify({ id: 1, method: "Runtime.getHeapUsage" }),
  }).catch(() => {});
  const usage = await Promise.race([reply, late]);
  cdp.off("Target.receivedMessageFromTarget", listen);
  await cdp.send("Target.detachFromTarget", { sessionId }).catch(() => {});
  return usage;
}

async function workerHeap() {
  const { targetInfos } = await cdp.send("Target.getTargets");
  const workers = targetInfos.filter((t) => t.type === "worker" && t.url.endsWith("/worker.js"));
  let usage = null;
  for (const target of workers.reverse()) {
    usage = await heapUsage(target.targetId).catch(() => null);
    if (usage) break;
  }
  if (!usage) return { heap: 0, buffers: 0 };
  // The heap, and the memory behind its ArrayBuffers (the FM2 part being gathered among them;
  // the module's WebAssembly memory is not counted there).
  return { heap: usage.totalSize, buffers: usage.backingStorageSize || 0 };
}

async function dropFiles(page, files) {
  const transfer = await page.evaluateHandle((given) => {
    const dataTransfer = new DataTransfer();
    for (const { name, base64 } of given) {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      dataTransfer.items.add(new File([bytes], name));
    }
    return dataTransfer;
  }, files.map((file) => ({ name: path.basename(file), base64: readFileSync(file).toString("base64") })));
  await page.dispatchEvent("#drop", "drop", { dataTransfer: transfer });
}

const results = [];
for (const batch of manifest.batches) {
  const context = await browser.newContext({ acceptDownloads: true });
  const requests = [];
  context.on("request", (request) => requests.push(request.url()));
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("crash", () => failWith(page, `the page crashed in batch ${batch.id}`));
  console.error(`drive_page: batch ${batch.id}, ${batch.files.length} files`);
  await page.goto(manifest.url);
  // The page's worker, for the batches that reach into it.
  const pageWorker = async () => {
    for (;;) {
      const found = page.workers().find((worker) => worker.url().endsWith("/worker.js"));
      if (found) return found;
      await page.waitForEvent("worker");
    }
  };
  let foreignFetch = null;
  if (batch.foreignFetch) {
    // A request off the page's origin from its worker: the policy must refuse it.
    foreignFetch = await (await pageWorker()).evaluate(
      (url) => fetch(url, { mode: "no-cors" }).then(() => "allowed", () => "refused"), batch.foreignFetch);
  }
  if (batch.blobsNotKept) {
    // A browser out of room for Blobs: none can be read back.
    await (await pageWorker()).evaluate(() => {
      Blob.prototype.arrayBuffer = () => Promise.reject(new DOMException("no room", "NotReadableError"));
    });
  }
  // The file button is the first thing the keyboard reaches.
  await page.keyboard.press("Tab");
  const focused = await page.evaluate(() => document.activeElement.id);
  if (focused !== "pick") errors.push("the first Tab reaches " + (focused || "nothing") + ", not the file button");
  if (batch.drop) {
    await dropFiles(page, batch.files);
  } else {
    await page.setInputFiles("#pick", batch.files);
  }
  let stopped = null;
  if (batch.stop) {
    // Stopped as soon as it is converting, then the page used again, its ROM kept.
    await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Converting "),
                               null, { timeout: 60000, polling: 10 });
    await page.evaluate(() => document.getElementById("stop").click());
    await page.waitForFunction(() => document.getElementById("status").textContent === "Stopped.",
                               null, { timeout: 60000, polling: 50 });
    stopped = await page.locator("#results article").evaluateAll((cards) => cards.map((card) => ({
      name: card.getAttribute("aria-label"), text: card.querySelector("pre").textContent })));
    await page.setInputFiles("#pick", batch.after);
  }
  await page.waitForFunction(() => document.getElementById("status").textContent === "Done.",
                             null, { timeout: kLongest, polling: 100 })
    .catch(() => failWith(page, `batch ${batch.id} was not done in ${kLongest / 60000} minutes`));
  // Said before the FM2s are read back, which takes memory of its own: the end of what the page
  // itself took.
  console.error(`drive_page: batch ${batch.id} converted`);
  const folder = path.join(manifest.out, batch.id);
  mkdirSync(folder, { recursive: true });
  const items = [];
  // The first FM2s of a batch are downloaded through their links, as a user does; the browser
  // holds back a page's downloads after the first few, so the rest are read from the Blobs the
  // links point to, by their SHA-256.
  const digests = await page.evaluate(async () => Promise.all(written.map(async (entry) => {
    const digest = await crypto.subtle.digest("SHA-256", await entry.fm2.arrayBuffer());
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
  })));
  let offered = 0;
  for (const article of await page.locator("#results article").all()) {
    const item = {
      name: await article.getAttribute("aria-label"),
      text: await article.locator("pre").textContent(),
      written: /\b(written|warned)\b/.test(await article.getAttribute("class")),
      milliseconds: Number(await article.getAttribute("data-milliseconds")),
      heapBytes: Number(await article.getAttribute("data-heap-bytes")),
      output: null,
      saved: null,
      sha256: null,
    };
    const link = article.locator("a");
    if (await link.count()) {
      item.output = await link.getAttribute("download");
      item.sha256 = digests[offered];
      if (offered < 3) {
        const [download] = await Promise.all([page.waitForEvent("download"), link.click()]);
        item.saved = path.join(folder, download.suggestedFilename());
        await download.saveAs(item.saved);
      }
      ++offered;
    }
    items.push(item);
  }
  const requestsBeforeCheck = requests.length;
  // What the page's service worker holds in its caches.
  const cached = () => page.evaluate(async () => {
    const urls = [];
    for (const name of await caches.keys()) {
      for (const request of await (await caches.open(name)).keys()) urls.push(request.url);
    }
    return urls;
  });
  let cachedBeforeCheck = [], cachedAfterCheck = [];
  if (batch.check) {
    await withinAMinute(page, page.evaluate(() => navigator.serviceWorker.ready),
                        "the service worker never became ready");
    cachedBeforeCheck = await cached();
    const articles = await page.locator("#results article").all();
    for (let i = 0; i < articles.length; ++i) {
      const button = articles[i].locator("button.check-button");
      if (!(await button.count())) continue;
      await button.click();
      await articles[i].locator("section.check pre.check-report").waitFor({ timeout: kLongest })
        .catch(() => failWith(page, `the check of movie ${i + 1} of batch ${batch.id} did not end`));
      items[i].check = await articles[i].evaluate(async (article) => {
        const shown = article.querySelector("section.check");
        const pictures = [];
        for (const figure of shown.querySelectorAll("figure")) {
          // The page's own Blob: its policy lets no script fetch a blob: URL.
          const bytes = await pictureBlobs.get(figure.querySelector("img").src).arrayBuffer();
          const digest = await crypto.subtle.digest("SHA-256", bytes);
          pictures.push({
            name: figure.querySelector("figcaption").textContent,
            sha256: Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join(""),
          });
        }
        return { text: shown.querySelector("pre.check-report").textContent,
                 status: Number(shown.dataset.status), pictures,
                 notice: shown.querySelector(".check-notice").textContent };
      });
    }
    cachedAfterCheck = await cached();
  }
  let zip = null;
  if (await page.locator("#all").isVisible()) {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download-all")]);
    zip = path.join(folder, download.suggestedFilename());
    await download.saveAs(zip);
  }
  const summary = await page.locator("#results p.summary").allTextContents();
  const heapBytes = Number(await page.evaluate(() => document.body.dataset.heapBytes));
  const worker = await workerHeap();
  if (batch.screenshot) await page.screenshot({ path: manifest.screenshot, fullPage: true });
  let glance = null;
  if (batch.glance) {
    // The batch at a glance: the summary at the top, the failures linked to their cards, the
    // announcement, the cards' kinds; the page at a phone's width, light and dark; then cleared.
    glance = await page.evaluate(() => ({
      tally: document.getElementById("tally").textContent,
      failures: Array.from(document.querySelectorAll("#failures li"), (item) => ({
        text: item.textContent, target: document.querySelector(item.querySelector("a").getAttribute("href"))
          ?.getAttribute("aria-label") })),
      announced: document.getElementById("announce").textContent,
      kinds: Array.from(document.querySelectorAll("#results article"), (card) => card.className),
      queued: document.querySelectorAll("#queue li").length,
    }));
    glance.widths = {};
    for (const [width, height] of [[1280, 800], [390, 844]]) {
      await page.setViewportSize({ width, height });
      for (const scheme of ["light", "dark"]) {
        await page.emulateMedia({ colorScheme: scheme });
        glance.widths[width + "-" + scheme] = await page.evaluate(() => document.documentElement.scrollWidth);
        if (manifest.screenshots) {
          await page.screenshot({ path: path.join(manifest.screenshots, "page-" + width + "x" + height + "-" + scheme + ".png"),
                                  fullPage: true });
        }
      }
    }
    await page.click("#clear");
    glance.afterClear = await page.evaluate(() => ({
      cards: document.querySelectorAll("#results article").length,
      shown: !document.getElementById("batch").hidden }));
  }
  let offline = null;
  if (batch.offline) {
    // Once visited, the page opens and converts with no network.
    await withinAMinute(page, page.evaluate(() => navigator.serviceWorker.ready),
                        "the service worker never became ready");
    await context.setOffline(true);
    await page.reload();
    await page.setInputFiles("#pick", batch.files.slice(0, 1));
    await page.waitForFunction(() => document.getElementById("status").textContent === "Done.",
                               null, { timeout: 60000, polling: 100 });
    offline = { title: await page.title(),
                text: await page.locator("#results article pre").first().textContent() };
    await context.setOffline(false);
  }
  // How the page's worker read the files: through its reader's worker where the page is
  // cross-origin isolated, else with FileReaderSync. Asked of the newest worker: one stopped may
  // still be listed.
  let reads = null;
  for (const worker of page.workers().filter((w) => w.url().endsWith("/worker.js")).reverse()) {
    reads = await worker.evaluate(
      () => (typeof reader !== "undefined" && reader !== null ? "shared" : "FileReaderSync"))
      .catch(() => null);
    if (reads) break;
  }
  results.push({ id: batch.id, items, zip, summary, heapBytes, worker, requests, reads,
                 requestsBeforeCheck, cachedBeforeCheck, cachedAfterCheck, foreignFetch, offline,
                 glance, stopped, errors });
  await context.close();
}
await browser.close();
writeFileSync(path.join(manifest.out, "results.json"), JSON.stringify(results, null, 1));
