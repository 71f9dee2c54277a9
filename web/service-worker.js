// The site's service worker: every file of this build of the site in a cache of its own, answered
// from there, so that the page opens, runs its samples and reads local files without the network.
// The build writes VERSION (a hash of the site's files) and FILES; a new build is a new worker
// with a new cache, and once it is in charge the caches of older builds are deleted.
"use strict";

const VERSION = "@VERSION@";
const FILES = [@FILES@];
const PREFIX = "quarnel-";
const CACHE = PREFIX + VERSION;

self.addEventListener("install", (event) => {
  // Past the browser's HTTP cache: a file of an older build must not land in this one's cache.
  // addAll stores nothing unless every file came; a failed install takes its empty cache with it,
  // the build in charge stays, and the next visit tries again.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: "reload" }))))
    .catch((error) => caches.delete(CACHE).then(() => { throw error; }))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((key) => key.startsWith(PREFIX) && key !== CACHE)
                                    .map((key) => caches.delete(key))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith(answer(request));
});

async function answer(request) {
  // Matched by name, never caches.open: an older worker still answering a request after the new
  // one deleted its cache would make that cache again, empty, and it would stay for good.
  const own = { cacheName: CACHE };
  const url = new URL(request.url);
  // The page at the site's root or as index.html, whatever its query (?palette=...).
  const scope = new URL(self.registration.scope);
  if (request.mode === "navigate" &&
      (url.pathname === scope.pathname || url.pathname === scope.pathname + "index.html")) {
    const page = await caches.match(new URL("index.html", scope).href, own);
    if (page) return page;
  }
  return (await caches.match(request, own)) || fetch(request);
}
