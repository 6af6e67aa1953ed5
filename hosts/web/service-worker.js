// Keeps the whole site for a second visit and for playing offline. The
// build writes the version (a hash of every file) and the list of files
// into this script, so a new site is a new worker with a cache of its own,
// filled whole before it takes over; the old one goes only then. A page
// never runs half old and half new.
'use strict';

const version = 'VELOTA_VERSION';
const files = VELOTA_FILES;
const cacheName = `velota-${version}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(['./', ...files])));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('velota-') && name !== cacheName) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page asks for this when the player starts again and a new version waits.
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    // The page's own query (a start time) does not make another page.
    const kept = await cache.match(request, {ignoreSearch: request.mode === 'navigate'});
    return kept || fetch(request);
  })());
});
