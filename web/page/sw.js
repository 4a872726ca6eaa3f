// The page's service worker: keeps the files of the check in FCEUX's core (check/) once a check
// has fetched them, and serves them from its cache after, so that a later check needs no
// network. Nothing else is cached or changed: the page's own files come as the browser gets them.
"use strict";
const kCache = "reelwright-check-v1";

self.addEventListener("install", () => self.skipWaiting());
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname + "check/")) return;
  event.respondWith(caches.open(kCache).then(async (cache) => {
    const kept = await cache.match(event.request);
    if (kept) return kept;
    const fetched = await fetch(event.request);
    if (fetched.ok) await cache.put(event.request, fetched.clone());
    return fetched;
  }));
});
