// The hosted page's service worker: keeps the page's own files so that the game starts at once
// from them, with a network or without, whatever the host answers. It keeps exactly the files
// built with it (their SHA-256 digests are written in below when the page is made), in a cache
// named by their version, by this worker's own text and by this copy's place, and it serves
// every one of them from that cache alone, so that a page and the files beside it come from
// one build. A new build is a new worker, which the browser fetches on its own in the
// background: the new worker fetches every file, checks each against its digest, and stores
// them in a cache of its own only once all are right; it takes over once no page of the
// previous version is open, so that an open game never changes under the player, and then
// deletes the caches of older versions here (should its own cache have gone meanwhile, the
// older version serves on while it keeps its files again, and it takes over at a later start).
// If a file on the server is not the one it was built with (a half-copied update), or any is
// missing, it does not install, and the previous version stays whole.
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
// Headers that are not kept with a file: those that describe a transfer rather than the file
// (the bytes kept are the decoded ones), and Vary, which names request headers that matter to
// the server (each file is kept for its address alone; a cache refuses to keep an answer that
// varies with `*`).
const droppedHeaders = ['content-encoding', 'content-length', 'transfer-encoding', 'vary'];

async function digest(bytes) {
  const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return btoa(String.fromCharCode(...hash));
}

// The file `name` from the server, checked against its digest, as a response to keep: the final
// answer's bytes after any redirect, as a plain answer for the file's own address (a browser
// refuses a redirected answer to a page's navigation). Throws unless the server answered OK
// with exactly the bytes this worker was built with, or when `signal` aborts first.
async function fetchChecked(name, expected, signal) {
  // The server's bytes: a copy in the browser's HTTP cache only once the server has said it is
  // still current (so the page just loaded need not come twice).
  const response = await fetch(new URL(name, folder).href, {cache: 'no-cache', signal});
  if (!response.ok) {
    throw new Error(`${name}: the server answered ${response.status}`);
  }
  const bytes = await response.arrayBuffer();
  if ((await digest(bytes)) !== expected) {
    throw new Error(`${name} on the server is not the one this worker was built with`);
  }
  const headers = new Headers(response.headers);
  droppedHeaders.forEach((header) => headers.delete(header));
  return new Response(bytes, {status: 200, statusText: 'OK', headers});
}

// Fetches and checks every file (given up when `signal` aborts), then stores them all. A cache
// this install made is deleted if storing fails; one that was there before (the same version,
// kept by an earlier install) is left as it was.
async function keepFiles(signal) {
  const names = Object.keys(files);
  const responses =
      await Promise.all(names.map((name) => fetchChecked(name, files[name], signal)));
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

// The names of the caches of every version of this folder, oldest first.
async function cachesHere() {
  return (await caches.keys())
      .filter((name) => name.startsWith(prefix) && name.endsWith(` ${folder}`));
}

// Whether the cache `name` holds every one of this version's files (a version's cache is filled
// only once all its files are checked, but it exists, partly filled, while they are stored).
async function whole(name) {
  if (!(await caches.has(name))) {
    return false;
  }
  const kept = new Set((await (await caches.open(name)).keys()).map((request) => request.url));
  return Object.keys(files).every((file) => kept.has(new URL(file, folder).href));
}

// Deletes the caches of this folder's versions older than this one: no page of theirs is open
// any more. Newer ones (a version installing now) are theirs to keep.
async function deleteOlder() {
  const here = await cachesHere();
  for (const name of here.slice(0, here.indexOf(ours))) {
    await caches.delete(name);
  }
}

// As this version takes over: deletes the older versions' caches, once its own is whole. Should
// its cache have gone since its install (cleared, or deleted by a worker of another version),
// the older version goes on serving, and this one keeps its files again in the background (see
// refill).
async function takeOver() {
  if (await whole(ours)) {
    await deleteOlder();
  }
}

// How long a refill may take before the next request for a file tries again.
const refillLimit = 60000;
let refilling = null;

// Keeps this version's files again, once at a time, where its cache has gone.
function refill() {
  if (!refilling) {
    refilling = keepFiles(AbortSignal.timeout(refillLimit)).catch(() => {}).finally(() => {
      refilling = null;
    });
  }
  return refilling;
}

// The cache that serves a page's files: the oldest whole one of this folder's versions up to
// this one. That is this version's, but where its cache went missing as it took over, the
// version before it goes on serving until no page is open (see the fetch listener), so that a
// page and the files beside it always come from one build.
async function servingCache() {
  const here = await cachesHere();
  const mine = here.indexOf(ours);
  for (const name of mine < 0 ? here : here.slice(0, mine + 1)) {
    if (await whole(name)) {
      return name;
    }
  }
  return null;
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
  event.respondWith((async () => {
    if (!(await whole(ours))) {
      event.waitUntil(refill());
    } else if (event.request.mode === 'navigate' &&
               (await clients.matchAll({type: 'window'})).length === 0) {
      // A start with no page of the game open: the moment a refilled version takes over.
      await deleteOlder();
    }
    const cacheName = await servingCache();
    const kept = cacheName && (await caches.match(new URL(name, folder).href, {cacheName}));
    return kept || fetch(event.request);
  })());
});
