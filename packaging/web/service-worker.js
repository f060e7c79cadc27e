// The hosted page's service worker: keeps the page's own files so that the game starts at once
// from them, with a network or without, whatever the host answers. It keeps exactly the files
// built with it (their SHA-256 digests are written in below when the page is made), in a cache
// named by their version, by this worker's own text and by this copy's place, and it serves
// every one of them from that cache alone, so that a page and the files beside it come from
// one build. A new build is a new worker, which the browser fetches on its own in the
// background: the new worker fetches every file, checks each against its digest, and stores
// them in a cache of its own only once all are right; it takes over once no page of the
// previous version is open, so that an open game never changes under the player, and then
// deletes the caches of older versions here (keeping its files again first, should its own
// cache have gone meanwhile). If a file on the server is not the one it was
// built with (a half-copied update), or any is missing, it does not install, and the previous
// version stays whole.
'use strict';

// File names, relative to this worker, and the base64 SHA-256 of each one's bytes.
const files = @FILES@;
// A digest of those files and of this worker's text.
const version = '@VERSION@';
// The folder this copy of the game is served from: other copies on the same origin (another
// folder of a game site) keep their caches.
const folder = new URL('./', self.location.href).href;
const prefix = 'igra-';
const ours = `${prefix}${version} ${folder}`;
// Headers that describe a transfer rather than the file (the bytes kept are the decoded ones).
const transferHeaders = ['content-encoding', 'content-length', 'transfer-encoding'];

async function digest(bytes) {
  const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return btoa(String.fromCharCode(...hash));
}

// The file `name` from the server, checked against its digest, as a response to keep: the final
// answer's bytes after any redirect, as a plain answer for the file's own address (a browser
// refuses a redirected answer to a page's navigation). Throws unless the server answered OK
// with exactly the bytes this worker was built with.
async function fetchChecked(name, expected) {
  // The server's bytes: a copy in the browser's HTTP cache only once the server has said it is
  // still current (so the page just loaded need not come twice).
  const response = await fetch(new URL(name, folder).href, {cache: 'no-cache'});
  if (!response.ok) {
    throw new Error(`${name}: the server answered ${response.status}`);
  }
  const bytes = await response.arrayBuffer();
  if ((await digest(bytes)) !== expected) {
    throw new Error(`${name} on the server is not the one this worker was built with`);
  }
  const headers = new Headers(response.headers);
  transferHeaders.forEach((header) => headers.delete(header));
  return new Response(bytes, {status: 200, statusText: 'OK', headers});
}

// Fetches and checks every file, then stores them all. A cache this install made is deleted if
// storing fails; one that was there before (the same version, kept by an earlier install) is
// left as it was.
async function keepFiles() {
  const names = Object.keys(files);
  const responses = await Promise.all(names.map((name) => fetchChecked(name, files[name])));
  const existed = await caches.has(ours);
  try {
    const cache = await caches.open(ours);
    await Promise.all(
        names.map((name, i) => cache.put(new URL(name, folder).href, responses[i])));
  } catch (error) {
    if (!existed) {
      await caches.delete(ours);
    }
    throw error;
  }
}

// As this version takes over: keeps its files again if its cache has gone since its install
// (a worker of another version, taking over while this one installed, deletes every cache but its
// own), then deletes the caches of other versions of this folder: no page of theirs is open any
// more.
async function takeOver() {
  if (!(await caches.has(ours))) {
    await keepFiles().catch(() => {});
  }
  for (const name of await caches.keys()) {
    if (name !== ours && name.startsWith(prefix) && name.endsWith(` ${folder}`)) {
      await caches.delete(name);
    }
  }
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
self.addEventListener('activate', (event) => event.waitUntil(takeOver()));
// Our files come from our cache, whatever the network would answer; only a file the browser
// has since dropped from it goes to the server, as without a worker.
self.addEventListener('fetch', (event) => {
  const name = event.request.method === 'GET' ? fileAsked(event.request.url) : null;
  if (name === null) {
    return;
  }
  event.respondWith(caches.match(new URL(name, folder).href, {cacheName: ours})
                        .then((kept) => kept || fetch(event.request)));
});
