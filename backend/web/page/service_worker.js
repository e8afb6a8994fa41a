// Keeps the game working offline once it has loaded: its files are cached
// at install and served from the cache, refreshed from the network when
// there is one. Paths are relative to where the worker is served.
'use strict';
var CACHE = 'bankshot-v1';
var FILES = ['./', 'index.html', 'bankshot_page.js', 'bankshot.js', 'bankshot.wasm', 'bankshot.data',
             'manifest.webmanifest', 'icons/icon-48.png', 'icons/icon-192.png', 'icons/icon-512.png'];

self.addEventListener('install', function(e) {
  e.waitUntil(caches.open(CACHE).then(function(c) { return c.addAll(FILES); }).then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(e) {
  e.waitUntil(caches.keys().then(function(keys) {
    return Promise.all(keys.filter(function(k) { return k !== CACHE; }).map(function(k) { return caches.delete(k); }));
  }).then(function() { return self.clients.claim(); }));
});

self.addEventListener('fetch', function(e) {
  if (e.request.method !== 'GET') return;
  var url = new URL(e.request.url);
  if (url.origin !== location.origin) return;
  // The network first, so a new build is picked up; the cache when offline.
  e.respondWith(fetch(e.request).then(function(r) {
    if (r.ok && !url.search) {
      var copy = r.clone();
      caches.open(CACHE).then(function(c) { c.put(e.request, copy); });
    }
    return r;
  }).catch(function() {
    return caches.match(e.request, { ignoreSearch: true }).then(function(r) { return r || Response.error(); });
  }));
});
