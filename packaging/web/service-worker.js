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
// Each cache holds, last, the list of the files its version kept, and is judged whole and
// served by that list, so that an older version serves its own files whatever a newer one
// lists. If a file on the server is not the one it was built with (a half-copied update), or
// any is missing, it does not install, and the previous version stays whole.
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
// Where each cache keeps the names of its version's files (no file's name has a '?').
const listAddress = `${folder}?kept-files`;

// The address of the file `name` of this folder.
function address(name) {
  return new URL(name, folder).href;
}

// A signal that aborts after `ms`: AbortSignal.timeout where the browser has it, a timer on an
// AbortController where it has not (Safari before 16, Chrome before 103, Firefox before 100).
function timeLimit(ms) {
  if (typeof AbortSignal.timeout === 'function') {
    return AbortSignal.timeout(ms);
  }
  const controller = new AbortController();
  setTimeout(() => controller.abort(), ms);
  return controller.signal;
}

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
  let response;
  let bytes;
  try {
    response = await fetch(address(name), {cache: 'no-cache', signal});
    bytes = response.ok ? await response.arrayBuffer() : null;
  } catch (error) {
    // No answer (offline, no such host, a connection dropped or given up): nothing was kept
    // and nothing costly done, so the next try need not wait (see refill).
    throw Object.assign(new Error(`${name}: no answer from the server (${error})`),
                        {unanswered: true});
  }
  if (!response.ok) {
    throw new Error(`${name}: the server answered ${response.status}`);
  }
  if ((await digest(bytes)) !== expected) {
    throw new Error(`${name} on the server is not the one this worker was built with`);
  }
  const headers = new Headers(response.headers);
  droppedHeaders.forEach((header) => headers.delete(header));
  return new Response(bytes, {status: 200, statusText: 'OK', headers});
}

// Fetches and checks every file (given up when `signal` aborts), then stores them all, and
// their list last, which makes the cache whole. A cache this install made is deleted if storing
// fails; one that was there before (the same version, kept by an earlier install) is left as it
// was.
async function keepFiles(signal) {
  const names = Object.keys(files);
  const responses =
      await Promise.all(names.map((name) => fetchChecked(name, files[name], signal)));
  const existed = await caches.has(ours);
  try {
    const cache = await caches.open(ours);
    await Promise.all(names.map((name, i) => cache.put(address(name), responses[i])));
    await cache.put(listAddress, new Response(JSON.stringify(names),
                                              {headers: {'Content-Type': 'application/json'}}));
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

// The names of the files of the cache `name`'s version where it holds them all, or null (a
// version's cache exists, partly filled, while its files are stored, and its list comes last).
// A cache kept by a worker that wrote no list is judged by this version's files. Looked up by
// caches.match alone: opening a cache makes it, and would bring back one that another worker
// has just deleted.
async function whole(name) {
  const list = await caches.match(listAddress, {cacheName: name});
  const names = list ? await list.json() : Object.keys(files);
  const kept = await Promise.all(
      names.map((file) => caches.match(address(file), {cacheName: name})));
  return kept.every(Boolean) ? names : null;
}

// Deletes the caches of this folder's versions older than this one: no page of theirs is open
// any more. Newer ones (a version installing now) are theirs to keep. Where this version's
// cache is not there (deleted meanwhile), which are older is unknown, and none is deleted: one
// of them may be what serves.
async function deleteOlder() {
  const here = await cachesHere();
  const mine = here.indexOf(ours);
  for (const name of mine < 0 ? [] : here.slice(0, mine)) {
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
// After a refill that failed once the server answered (storage full, a wrong or missing file),
// the next waits this long, twice as long after each further failure, up to the longest wait: a
// lasting fault fetches the files again only now and then, not at each file the page asks for.
// One the server never answered (offline) costs nothing, and the next file asked tries again,
// so that the files are kept as soon as the server is back.
const firstWait = 2000;
const longestWait = 300000;
let refilling = null;
let failures = 0;
let nextRefill = 0;

// Keeps this version's files again, once at a time and not before the wait after a failure,
// where its cache has gone. Resolves once that refill ends; never rejects.
function refill() {
  if (!refilling && Date.now() >= nextRefill) {
    refilling = Promise.resolve()
                    .then(() => keepFiles(timeLimit(refillLimit)))
                    .then(() => {
                      failures = 0;
                    }, (error) => {
                      if (!error.unanswered) {
                        nextRefill =
                            Date.now() + Math.min(longestWait, firstWait * 2 ** failures);
                        failures += 1;
                      }
                    })
                    .finally(() => {
                      refilling = null;
                    });
  }
  return refilling || Promise.resolve();
}

// The cache that serves a page's files, as {name, files} (its version's file names), or null:
// the oldest whole one of this folder's versions up to this one. That is this version's, but
// where its cache went missing as it took over, the version before it goes on serving until no
// page is open (see the fetch listener), so that a page and the files beside it always come
// from one build.
async function servingCache() {
  const here = await cachesHere();
  const mine = here.indexOf(ours);
  for (const name of mine < 0 ? here : here.slice(0, mine + 1)) {
    const kept = await whole(name);
    if (kept) {
      return {name, files: kept};
    }
  }
  return null;
}

// The name of the file of this folder that `url` asks for (the folder itself is the page), or
// null where it asks for none: another folder, or a path below this one. Whether it is one of
// the files kept is for the serving cache's list to say: an older version's page may ask for
// a file this version does not keep.
function fileAsked(url) {
  if (!url.startsWith(folder)) {
    return null;
  }
  const path = new URL(url).pathname.slice(new URL(folder).pathname.length);
  if (path.includes('/')) {
    return null;
  }
  return path === '' ? 'index.html' : path;
}

self.addEventListener('install', (event) => event.waitUntil(keepFiles()));
self.addEventListener('activate', (event) => event.waitUntil(takeOver()));
// Our files come from the serving cache, whatever the network would answer; a file it does not
// list, or one the browser has since dropped from it, goes to the server, as without a worker.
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
    const serving = await servingCache();
    const kept = serving && serving.files.includes(name) &&
                 (await caches.match(address(name), {cacheName: serving.name}));
    return kept || fetch(event.request);
  })());
});
