// The hosted page's service worker under node, where its timing can be forced: its versions run
// side by side on one fake origin (its caches, a server that serves or is gone, the browser's
// events), to check what a browser cannot be made to show at will. An older version's cache
// serves its own files whatever a newer version lists; the worker runs where AbortSignal.timeout
// does not exist; a cache deleted by another worker between two of this one's looks is not made
// again; a version whose cache is gone deletes no other; a lasting storage fault refills only
// after a growing wait, and each request is still answered.
// Usage: node service_worker.mjs [WORKER_TEMPLATE]   (the project's template by default)
import {execFileSync} from 'node:child_process';
import {webcrypto} from 'node:crypto';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {basename, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {createContext, runInContext} from 'node:vm';

const webPackaging = new URL('../../packaging/web/', import.meta.url);
const template = process.argv[2] || fileURLToPath(new URL('service-worker.js', webPackaging));
const workerMaker = fileURLToPath(new URL('worker.mjs', webPackaging));
const folderUrl = 'https://games.example/igra/';

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok' : 'not ok'} - ${what}${!ok && detail ? `: ${detail}` : ''}`);
  failures += ok ? 0 : 1;
  return ok;
}

// One origin's CacheStorage, as the browsers keep it: names in the order made, opening a
// missing cache makes it, match with a cacheName makes none. `between(step, name)` runs after
// each has() or match() of the cache `name` has found its answer and before the caller gets it
// (step 'lookup'), and before each keys() (step 'keys'): another worker's step forced between
// two of one worker's. `failPut`, where set, is thrown by every put (storage full).
class Storage {
  constructor() {
    this.caches = new Map();
    this.between = async () => {};
    this.failPut = null;
  }
  async looked(name, answer) {
    await this.between('lookup', name);
    return answer;
  }
  cache(name) {
    const entries = this.caches.get(name);
    const storage = this;
    return {
      async put(url, response) {
        if (storage.failPut) {
          throw storage.failPut;
        }
        entries.set(String(url), {body: await response.arrayBuffer(),
                                  headers: [...response.headers]});
      },
      async keys() {
        return [...entries.keys()].map((url) => ({url}));
      },
    };
  }
  api() {
    return {
      has: async (name) => this.looked(name, this.caches.has(name)),
      open: async (name) => {
        if (!this.caches.has(name)) {
          this.caches.set(name, new Map());
        }
        return this.cache(name);
      },
      keys: async () => {
        await this.between('keys', null);
        return [...this.caches.keys()];
      },
      delete: async (name) => this.caches.delete(name),
      match: async (url, {cacheName}) => {
        const entry = this.caches.has(cacheName) && this.caches.get(cacheName).get(String(url));
        const answer =
            entry ? new Response(entry.body.slice(0), {headers: entry.headers}) : undefined;
        return this.looked(cacheName, answer);
      },
    };
  }
  // The file names each cache keeps, by cache name.
  summary() {
    return Object.fromEntries([...this.caches].map(([name, entries]) => [
      name.split(' ')[0], [...entries.keys()].map((url) => url.slice(folderUrl.length)).sort()]));
  }
}

// The server: the files of the version put on it now, while `up`; every request it was asked.
// While `stalled`, a request given a signal is answered only by that signal's abort, and one
// without fails at once.
class Server {
  constructor() {
    this.files = {};
    this.up = true;
    this.stalled = false;
    this.asked = [];
  }
  fetch = async (input, {signal} = {}) => {
    const url = typeof input === 'string' ? input : input.url;
    this.asked.push(url);
    if (this.stalled && signal) {
      await new Promise((done, fail) => signal.addEventListener('abort', () => fail(signal.reason)));
    }
    if (!this.up || this.stalled) {
      throw new TypeError('Failed to fetch');
    }
    const name = url.slice(folderUrl.length).split('?')[0] || 'index.html';
    return name in this.files ? new Response(this.files[name], {status: 200})
                              : new Response('missing', {status: 404});
  };
}

const made = mkdtempSync(join(tmpdir(), 'igra-worker-'));
process.on('exit', () => rmSync(made, {recursive: true, force: true}));
let versions = 0;

// A version of the page: `contents` (file name to text) written into a folder of its own and
// the worker made for them, as the build makes it. Resolves to {files, text, cache} (the name of
// its cache).
function version(contents) {
  const folder = join(made, `v${++versions}`);
  execFileSync('mkdir', [folder]);
  for (const [name, text] of Object.entries(contents)) {
    writeFileSync(join(folder, name), text);
  }
  execFileSync(process.execPath, [workerMaker, template, folder, ...Object.keys(contents)]);
  const text = readFileSync(join(folder, basename(template)), 'utf8');
  const [, id] = /^const version = '(\w+)';$/m.exec(text);
  return {files: contents, text, cache: `igra-${id} ${folderUrl}`};
}

// One version's worker running on the origin: `noTimeout` leaves AbortSignal.timeout out, as
// in the browsers before it; `timers`, where given, collects each setTimeout as {run, ms}
// instead of running it. Its events are dispatched by the methods, each resolving once the
// worker's work for it (waitUntil too) has ended.
function run(page, origin, {noTimeout = false, timers = null} = {}) {
  const listeners = {};
  const signal = noTimeout ? Object.assign(function AbortSignal() {}, {}) : AbortSignal;
  const scope = {
    self: {location: {href: `${folderUrl}service-worker.js`},
           addEventListener: (type, listener) => (listeners[type] = listener)},
    caches: origin.storage.api(),
    clients: {matchAll: async () => origin.windows},
    fetch: origin.server.fetch,
    crypto: webcrypto,
    btoa, URL, Response, Headers, AbortController, clearTimeout, console,
    setTimeout: timers ? (run, ms) => timers.push({run, ms}) : setTimeout,
    AbortSignal: signal,
    Date: {now: () => origin.now},
  };
  createContext(scope);
  runInContext(page.text, scope, {filename: 'service-worker.js'});
  const dispatch = async (type, extra = {}) => {
    const waits = [];
    let answer;
    listeners[type]({waitUntil: (promise) => waits.push(promise),
                     respondWith: (promise) => (answer = promise), ...extra});
    let response;
    let error = null;
    try {
      response = answer && (await answer);
    } catch (thrown) {
      error = String(thrown);
    }
    await Promise.allSettled(waits);
    return {answered: answer !== undefined, response, error};
  };
  return {
    install: () => dispatch('install'),
    activate: () => dispatch('activate'),
    // What the worker does for a GET of `name` ('' for the folder), `mode` 'navigate' for a
    // page's start: {answered, text, error}, text the body answered.
    get: async (name, mode = 'no-cors') => {
      const result =
          await dispatch('fetch', {request: {method: 'GET', url: folderUrl + name, mode}});
      return {...result, text: result.response ? await result.response.text() : null};
    },
  };
}

function origin() {
  return {storage: new Storage(), server: new Server(), windows: [], now: 1e6};
}

// Puts `page` on the server, runs its worker, installs it and lets it take over.
async function installed(at, page, options) {
  at.server.files = page.files;
  const worker = run(page, at, options);
  await worker.install();
  await worker.activate();
  return worker;
}

// The three files of a first version, and a second that adds one and a third that drops one.
const first = version({'index.html': 'page 1', 'icon.png': 'icon 1', 'old.txt': 'old 1'});
const adds = version({'index.html': 'page 2', 'icon.png': 'icon 2', 'old.txt': 'old 2',
                      'new.txt': 'new 2'});
const drops = version({'index.html': 'page 3', 'icon.png': 'icon 3'});

// An older version's cache judged and served by its own list, whatever the newer one's.
for (const [newer, what] of [[adds, 'a new version that adds a file'],
                             [drops, 'a new version that drops a file']]) {
  const at = origin();
  await installed(at, first);
  at.server.files = newer.files;
  const worker = run(newer, at);
  await worker.install();
  await at.storage.api().delete(newer.cache);
  await worker.activate();
  at.server.up = false;
  const start = await worker.get('', 'navigate');
  const old = await worker.get('old.txt');
  check(start.text === 'page 1' && old.text === 'old 1',
        `${what}, its cache lost, started offline: the previous version serves its page and ` +
            'each of its own files',
        JSON.stringify({start, old, caches: at.storage.summary()}));
}

// AbortSignal.timeout missing: with this version's cache lost, a start online is answered by
// the server and keeps the files again; a start offline after that comes from them.
{
  const at = origin();
  const worker = await installed(at, first, {noTimeout: true});
  await at.storage.api().delete(first.cache);
  const online = await worker.get('', 'navigate');
  const refilled = at.storage.summary()[first.cache.split(' ')[0]] || [];
  at.server.up = false;
  const offline = await worker.get('', 'navigate');
  check(online.text === 'page 1' && refilled.includes('icon.png') && offline.text === 'page 1',
        'without AbortSignal.timeout, the cache lost: a start online is answered and keeps the ' +
            'files again, and the next start offline comes from them',
        JSON.stringify({online, offline, refilled}));
}

// AbortSignal.timeout missing, a refill the server never answers: given up at its time limit.
{
  const at = origin();
  const timers = [];
  const worker = await installed(at, first, {noTimeout: true, timers});
  await at.storage.api().delete(first.cache);
  at.server.stalled = true;
  let ended = false;
  const asked = worker.get('icon.png').then(() => (ended = true));
  for (let i = 0; i < 100 && timers.length === 0; ++i) {
    await new Promise((done) => setImmediate(done));
  }
  const endedBefore = ended;
  timers.forEach((timer) => timer.ms >= 60000 && timer.run());
  await Promise.race([asked, new Promise((done) => setTimeout(done, 2000))]);
  check(!endedBefore && ended && timers.some((timer) => timer.ms === 60000),
        'without AbortSignal.timeout, a refill the server never answers ends at its time limit',
        JSON.stringify({endedBefore, ended, timers}));
}

// Forced: a newer version takes over (deleting the older cache) between the older worker's
// looks at its own cache; the older cache stays deleted.
{
  const at = origin();
  const old = await installed(at, first);
  at.server.files = adds.files;
  const newer = run(adds, at);
  await newer.install();
  at.server.up = false;
  let forced = false;
  at.storage.between = async (step, name) => {
    if (step === 'lookup' && name === first.cache && !forced) {
      forced = true;
      await newer.activate();
    }
  };
  const asked = await old.get('icon.png');
  at.storage.between = async () => {};
  const left = Object.keys(at.storage.summary());
  check(forced && left.join() === adds.cache.split(' ')[0],
        'a newer version deleting the older cache between the older worker\'s looks at it: the ' +
            'older cache is not made again',
        JSON.stringify({forced, asked, caches: at.storage.summary()}));
}

// Forced: this version's cache deleted as it takes over, found whole and before it lists the
// caches to delete, with an older and a newer one there: it deletes neither, and the older one
// serves.
{
  const at = origin();
  await installed(at, first);
  at.server.files = adds.files;
  const middle = run(adds, at);
  await middle.install();
  at.server.files = drops.files;
  await run(drops, at).install();
  let forced = false;
  at.storage.between = async (step) => {
    if (step === 'keys' && !forced) {
      forced = true;
      at.storage.caches.delete(adds.cache);
    }
  };
  await middle.activate();
  at.storage.between = async () => {};
  at.server.up = false;
  const start = await middle.get('', 'navigate');
  const left = Object.keys(at.storage.summary());
  check(forced && left.join() === [first.cache, drops.cache].map((c) => c.split(' ')[0]).join() &&
            start.text === 'page 1',
        'a version whose cache is deleted as it takes over deletes no other cache, and the ' +
            'previous version serves',
        JSON.stringify({forced, start, caches: at.storage.summary()}));
}

// A lasting storage fault (quota): each request is answered by the server; a refill is tried
// once, then only after a wait that doubles, and again once it has passed.
{
  const at = origin();
  const worker = await installed(at, first);
  await at.storage.api().delete(first.cache);
  at.storage.failPut = Object.assign(new Error('quota'), {name: 'QuotaExceededError'});
  const refills = () => at.server.asked.filter((url) => url.endsWith('/old.txt')).length;
  const before = refills();
  const answers = [];
  for (let i = 0; i < 5; ++i) {
    answers.push((await worker.get('icon.png')).text);
  }
  const firstTries = refills() - before;
  at.now += 2500;
  await worker.get('icon.png');
  const afterWait = refills() - before;
  at.now += 2500;
  await worker.get('icon.png');
  const beforeDoubled = refills() - before;
  check(answers.every((text) => text === 'icon 1') && firstTries === 1 && afterWait === 2 &&
            beforeDoubled === 2,
        'a lasting storage fault: every request answered, one refill, the next only after a ' +
            'wait that doubles',
        JSON.stringify({answers, firstTries, afterWait, beforeDoubled}));
}

// A server that does not answer (offline): each file asked tries a refill again at once, with
// no wait, so that the files are kept at the first request once the server is back.
{
  const at = origin();
  const worker = await installed(at, first);
  await at.storage.api().delete(first.cache);
  at.server.up = false;
  const refills = () => at.server.asked.filter((url) => url.endsWith('/old.txt')).length;
  const before = refills();
  for (let i = 0; i < 3; ++i) {
    await worker.get('icon.png');
  }
  const offline = refills() - before;
  at.server.up = true;
  await worker.get('icon.png');
  const kept = at.storage.summary()[first.cache.split(' ')[0]] || [];
  check(offline === 3 && kept.includes('old.txt'),
        'a server that does not answer: each request tries again at once, and the first once ' +
            'it answers keeps the files',
        JSON.stringify({offline, kept}));
}

console.log(failures === 0 ? '# all passed' : `# ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
