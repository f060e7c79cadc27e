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
// cache have gone meanwhile; if they cannot be had within a few seconds, it deletes nothing and
// serves the newest whole version kept here). If a file on the server is not the one it was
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
// Headers that are not kept with a file: those that describe a transfer rather than the file
// (the bytes kept are the decoded ones), and Vary, which names request headers that matter to
// the server (each file is kept for its address alone; a cache refuses to keep an answer that
// varies with `*`).
const droppedHeaders = ['content-encoding', 'content-length', 'transfer-encoding', 'vary'];
// How long a version may take to fetch its files again as it takes over: the starts it is
// about to serve wait for it.
const takeOverLimit = 5000;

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

// As this version takes over: keeps its files again if its cache has gone since its install
// (a worker of another version, taking over while this one installed, deletes every cache but its
// own), then deletes the caches of other versions of this folder: no page of theirs is open any
// more. If its files cannot be had again in time (offline, a stalled network), it deletes
// nothing: the pages it serves come from the newest version kept (see servingCache).
async function takeOver() {
  if (!(await caches.has(ours))) {
    try {
      await keepFiles(AbortSignal.timeout(takeOverLimit));
    } catch {
      return;
    }
  }
  for (const name of await cachesHere()) {
    if (name !== ours) {
      await caches.delete(name);
    }
  }
}

// The cache the page's files are served from: this version's, or, where its files could not be
// kept again as it took over, the newest other version's of this folder (whole once its install
// has ended: a cache is kept only with all of its files), so that a page and its files still
// come from one build.
async function servingCache() {
  if (await caches.has(ours)) {
    return ours;
  }
  const here = await cachesHere();
  return here.length > 0 ? here[here.length - 1] : null;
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
    const cacheName = await servingCache();
    const kept = cacheName && (await caches.match(new URL(name, folder).href, {cacheName}));
    return kept || fetch(event.request);
  })());
});
