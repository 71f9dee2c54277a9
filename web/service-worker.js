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
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: "reload" }))))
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
  const cache = await caches.open(CACHE);
  const url = new URL(request.url);
  // The page at the site's root or as index.html, whatever its query (?palette=...).
  const scope = new URL(self.registration.scope);
  if (request.mode === "navigate" &&
      (url.pathname === scope.pathname || url.pathname === scope.pathname + "index.html")) {
    const page = await cache.match("index.html");
    if (page) return page;
  }
  return (await cache.match(request)) || fetch(request);
}
