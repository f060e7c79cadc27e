// The hosted page's service worker: keeps the page's own files so that the next start works
// without a network. It keeps exactly the files built with it (their SHA-256 digests are written
// in below when the page is made), in a cache named by their version and this copy's place, so
// that a page and the files beside it always come from one build. A new build is a new worker:
// it fetches and checks the new files, and once it is active the caches of older versions here
// are deleted; if a file on the server is not the one it was built with (a half-copied update),
// it does not install and the previous version stays. With a network each file comes from the
// server, as without the worker; without one, from the cache.
'use strict';

// File names, relative to this worker, and the base64 SHA-256 of each one's bytes.
const files = @FILES@;
const version = '@VERSION@';
// The folder this copy of the game is served from: other copies on the same origin (another
// folder of a game site) keep their caches.
const folder = new URL('./', self.location.href).href;
const prefix = 'igra-';
const ours = `${prefix}${version} ${folder}`;

async function digest(bytes) {
  const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return btoa(String.fromCharCode(...hash));
}

async function keepFiles() {
  const cache = await caches.open(ours);
  try {
    for (const [name, expected] of Object.entries(files)) {
      const address = new URL(name, folder).href;
      // The server's bytes: a copy in the browser's HTTP cache only once the server has said it
      // is still current (so the page just loaded need not come twice).
      const response = await fetch(address, {cache: 'no-cache'});
      if (!response.ok) {
        throw new Error(`${name}: the server answered ${response.status}`);
      }
      if ((await digest(await response.clone().arrayBuffer())) !== expected) {
        throw new Error(`${name} on the server is not the one this worker was built with`);
      }
      await cache.put(address, response);
    }
  } catch (error) {
    await caches.delete(ours);
    throw error;
  }
  await self.skipWaiting();
}

async function dropOlderVersions() {
  for (const name of await caches.keys()) {
    if (name !== ours && name.startsWith(prefix) && name.endsWith(` ${folder}`)) {
      await caches.delete(name);
    }
  }
  await self.clients.claim();
}

// The name of one of our files that `url` asks for (the folder itself is the page), or null.
function fileAsked(url) {
  if (!url.startsWith(folder)) {
    return null;
  }
  const path = new URL(url).pathname.slice(new URL(folder).pathname.length);
  const name = path === '' ? 'index.html' : path;
  return Object.prototype.hasOwnProperty.call(files, name) ? name : null;
}

self.addEventListener('install', (event) => event.waitUntil(keepFiles()));
self.addEventListener('activate', (event) => event.waitUntil(dropOlderVersions()));
self.addEventListener('fetch', (event) => {
  const name = event.request.method === 'GET' ? fileAsked(event.request.url) : null;
  if (name === null) {
    return;
  }
  event.respondWith(fetch(event.request).catch(async (error) => {
    const kept = await (await caches.open(ours)).match(new URL(name, folder).href);
    if (kept) {
      return kept;
    }
    throw error;
  }));
});
