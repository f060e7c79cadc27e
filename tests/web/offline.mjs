// The hosted page as an installed web app, in one engine: after one visit its service worker is
// active and keeps exactly the page's own files; from then on the game starts from them within
// 3 s whatever the host does, and plays a whole turn (every request answered 404, or 503 with
// an HTML page, every connection taken and never answered, and, installed from a host that
// sends index.html to its folder's address with a 308, that host gone); a new version put on
// the server while a game is open leaves that game and the files it is served alone, and is the
// next start, with the server gone; a new worker whose install fails (a change to the worker
// alone with one file answered 500, or a half-copied update) leaves the previous version
// starting, its cache whole; a new version whose cache is lost while it waits leaves the
// version before it serving, at once, until it has its files again and no page is open, and so
// does one that adds a file, with the server gone; a worker run where AbortSignal.timeout does
// not exist starts the page with its cache lost, online, and keeps its files again.
import {execFileSync} from 'node:child_process';
import {copyFileSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {boardShown, eventually, sleep} from './board.mjs';
import {serve} from './server.mjs';

// What makes the worker of a changed page (the build's own step).
const webPackaging = new URL('../../packaging/web/', import.meta.url);
const workerTemplate = fileURLToPath(new URL('service-worker.js', webPackaging));
const workerMaker = fileURLToPath(new URL('worker.mjs', webPackaging));

// The longest a reload of the installed page may take to show the board.
const startLimit = 3000;

// Every store the page at `tab` sees: cookies, local and session storage, databases, caches
// (with the addresses each keeps) and service worker registrations; {unreadable} where the tab
// holds no page of ours (a browser's error page after a failed start).
async function hostedStore(tab) {
  const inPage = await tab.evaluate(async () => {
    if (!self.caches || !navigator.serviceWorker) {
      return {unreadable: `no stores in ${location.href}`, caches: [], workers: []};
    }
    const caches = [];
    for (const name of await self.caches.keys()) {
      const kept = await (await self.caches.open(name)).keys();
      caches.push({name, kept: kept.map((request) => request.url).sort()});
    }
    return {
      local: localStorage.length,
      session: sessionStorage.length,
      databases: (await indexedDB.databases()).length,
      cookie: document.cookie.length,
      caches,
      workers: (await navigator.serviceWorker.getRegistrations()).map((r) => r.scope),
    };
  });
  return {...inPage, cookies: (await tab.cookies()).length};
}

// Resolves to {active} once a service worker is active for the page's folder (within 15 s), or
// to {active: false, none, why}: `none` when this engine offers the page no service worker at
// all on this origin (none in the page, or the origin not counted as secure), which alone
// excuses a test from the offline checks. A worker that fails to register (a SecurityError
// too: the page's own policy refusing it raises one), to load or to run is no excuse.
async function workerState(tab) {
  const active = await eventually(tab, 15000, async () => {
    const workers = navigator.serviceWorker;
    const registration = workers && (await workers.getRegistration());
    return Boolean(registration && registration.active &&
                   registration.active.state === 'activated');
  });
  if (active) {
    return {active: true, none: false, why: ''};
  }
  return tab.evaluate(async () => {
    if (!('serviceWorker' in navigator) || !isSecureContext) {
      return {active: false, none: true,
              why: 'this engine offers no service workers to the page on this origin'};
    }
    const registration = await navigator.serviceWorker.getRegistration();
    if (registration) {
      const worker = registration.installing || registration.waiting || registration.active;
      return {active: false, none: false,
              why: `the worker registered but was not active within 15 s (${
                  worker ? worker.state : 'no worker'})`};
    }
    try {
      await navigator.serviceWorker.register('service-worker.js');
    } catch (error) {
      return {active: false, none: false, why: `registering the worker failed: ${error}`};
    }
    return {active: false, none: false,
            why: 'no worker active within 15 s, though one can register here'};
  });
}

// The marker of the version the page at `tab` is (see newVersion), or '' for the first.
async function pageVersion(tab) {
  return tab.evaluate(() => {
    const walker = document.createTreeWalker(document, NodeFilter.SHOW_COMMENT);
    let marker = '';
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const found = /^ (version \d+) $/.exec(node.data);
      marker = found ? found[1] : marker;
    }
    return marker;
  });
}

// What the registration at `tab` holds: the state of its installing, waiting and active workers.
async function workers(tab) {
  return tab.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const state = (worker) => (worker ? worker.state : null);
    return registration ? {installing: state(registration.installing),
                           waiting: state(registration.waiting),
                           active: state(registration.active)}
                        : null;
  });
}

// Asks the registration at `tab` to look for a new worker now, as the browser does on its own
// at a start, without waiting for the answer; runs `whileWaiting`; then resolves to what became
// of the new worker within 15 s: 'installed' (its files kept; it waits for the previous
// version's pages to close), 'redundant' (its install failed), or why neither. A new worker the
// browser's own check has already found counts as well.
async function updateFate(tab, whileWaiting = async () => {}) {
  await tab.evaluate(() => {
    const update = {fate: '', found: false, checked: 0, error: ''};
    window.__igraUpdate = update;
    const watch = (worker) => {
      update.found = true;
      const settle = () => {
        if (!update.fate && ['installed', 'activated', 'redundant'].includes(worker.state)) {
          update.fate = worker.state;
        }
      };
      worker.addEventListener('statechange', settle);
      settle();
    };
    navigator.serviceWorker.getRegistration()
        .then((registration) => {
          if (registration.installing) {
            watch(registration.installing);
          } else if (registration.waiting) {
            watch(registration.waiting);
          }
          registration.addEventListener('updatefound', () => {
            if (!update.found) {
              watch(registration.installing);
            }
          });
          return registration.update();
        })
        .then(() => {
          update.checked = performance.now();
        }, (error) => {
          update.checked = performance.now();
          update.error = String(error);
        });
  });
  await whileWaiting();
  const end = Date.now() + 15000;
  for (;;) {
    const update = await tab.evaluate(() => ({...window.__igraUpdate, now: performance.now()}));
    if (update.fate) {
      return update.fate;
    }
    // A check that found no new worker has nothing to install.
    if (!update.found && update.checked && update.now - update.checked > 3000) {
      return update.error ? `the check failed: ${update.error}` : 'no new worker found';
    }
    if (Date.now() > end) {
      return 'no new worker settled within 15 s';
    }
    await sleep(100);
  }
}

// Writes a new version into the site's copy, as a new build would: index.html marked `marker`
// ('version N') and icon-192.png drawn anew (as the 512-pixel icon, which tells it apart), and
// the worker made for them. With `workerOnly`, the files stay and only the worker's own text
// changes; with `halfCopied`, the previous index.html stays beside the new worker and icon, as
// an update copied halfway leaves them. `keptFiles` may name a file the previous version did
// not keep: `added`, written here.
function newVersion(site, keptFiles, marker,
                    {workerOnly = false, halfCopied = false, added = null} = {}) {
  if (added) {
    writeFileSync(join(site.folder, added), `${marker}\n`);
  }
  let template = workerTemplate;
  const page = join(site.folder, 'index.html');
  const previous = readFileSync(page);
  if (workerOnly) {
    template = join(site.root, 'service-worker.js');
    writeFileSync(template, `${readFileSync(workerTemplate, 'utf8')}// ${marker}\n`);
  } else {
    writeFileSync(page, `${previous}<!-- ${marker} -->\n`);
    copyFileSync(join(site.folder, 'icon-512.png'), join(site.folder, 'icon-192.png'));
  }
  execFileSync(process.execPath, [workerMaker, template, site.folder, ...keptFiles]);
  if (halfCopied) {
    writeFileSync(page, previous);
  }
}

// The width of icon-192.png as the page at `tab` is served it now (192 in the first version,
// 512 in a later one; see newVersion; 0 if refused, -1 if not loaded within 5 s): a picture is
// what the page's policy lets it load.
async function servedIconWidth(tab) {
  return tab.evaluate(() => new Promise((done) => {
    const icon = new Image();
    icon.onload = () => done(icon.naturalWidth);
    icon.onerror = () => done(0);
    setTimeout(() => done(-1), 5000);
    icon.src = `icon-192.png?${performance.now()}`;
  }));
}

// Starts the installed page at `appUrl` in `tab` (a reload, or a tab just opened): the board
// within 3 s, the page controlled by its worker. Resolves to whether it was (a failure is
// reported, not thrown, so that the later checks still run).
async function startInstalled(tab, appUrl, what, check) {
  const started = Date.now();
  let shownAfter;
  try {
    await tab.goto(appUrl);
    shownAfter = (await boardShown(tab)) - started;
  } catch (error) {
    return check(false, `${what}: the board is shown`, String(error.message || error));
  }
  const controlled = await tab.evaluate(() => navigator.serviceWorker.controller !== null);
  return check(shownAfter <= startLimit && controlled,
               `${what}: the board is shown within ${startLimit / 1000} s, by the worker`,
               `after ${shownAfter} ms, ${controlled ? '' : 'not '}controlled`);
}

// Plays a whole turn at `tab` where the page `started`, and reports its steps; `meanwhile`
// runs as it begins, and its value is resolved to.
async function playReported(tab, started, what, check, playTurn, meanwhile = (play) => play()) {
  let turn = [];
  const value = await meanwhile(async () => {
    turn = started ? await playTurn(tab) : [];
  });
  for (const [ok, step, detail] of turn) {
    check(ok, `${what}: ${step}`, detail);
  }
  return value;
}

// Closes the page at `tab`, as a player closes the game, and resolves to a tab in which to
// start it again, with the same browser profile. WebKit's driver has one window, and a new one
// comes with a new profile: there the page is left for an empty one instead.
async function closeAndOpen(engine, tab) {
  if (engine.name === 'webkit') {
    await tab.goto('about:blank');
    return tab;
  }
  await tab.close();
  return engine.open();
}

// The addresses a version's cache keeps, sorted: its files (`keptFiles`) and their list.
function cacheAddresses(appUrl, keptFiles) {
  return [...keptFiles.map((name) => appUrl + name), `${appUrl}?kept-files`].sort().join();
}

// Checks that the hosted page at `appUrl` stores nothing but its worker's one cache, which
// holds exactly the page's own files and their list, within `ms` (a worker that has just taken
// over deletes the previous version's cache). Resolves to the cache's name.
async function checkStore(tab, appUrl, keptFiles, check, when, ms = 0) {
  const expected = cacheAddresses(appUrl, keptFiles);
  const end = Date.now() + ms;
  let store;
  let ok;
  do {
    store = await hostedStore(tab);
    const cache = store.caches[0];
    ok = !store.unreadable && store.cookies === 0 && store.cookie === 0 && store.local === 0 && store.session === 0 &&
         store.databases === 0 && store.caches.length === 1 && cache.name.startsWith('igra-') &&
         cache.kept.join() === expected && store.workers.join() === appUrl;
  } while (!ok && Date.now() < end && (await sleep(100), true));
  check(ok, `${when}: nothing stored but the worker's one cache of the page's own files and ` +
                'their list',
        JSON.stringify(store));
  return store.caches.length > 0 ? store.caches[0].name : '';
}

// The offline checks, in `engine` (named `engineName`): `check(ok, what, detail)` reports,
// `playTurn(tab)` plays a whole turn and resolves to its results as [ok, what, detail],
// `hostedCopy()` makes a fresh copy of the hosted page at {root, folder, path}, `keptFiles` are
// the names the worker keeps, `servers` collects the servers started here (closed by the
// caller) and `extra(tab, appUrl)`, where given, runs more checks on the installed page. Where
// Firefox or WebKit offer no service worker on the test's origin, says so and checks nothing
// more.
//
// One visit installs the page; then each start is made with the host failing in another way,
// and while its turn plays the server offers the next update: two that must not install (a
// change to the worker alone with one file answered 500, then a half-copied update), then a
// new version, which waits while the game is open and is the start after that.
export async function checkOffline({engine, engineName, check, playTurn, hostedCopy, keptFiles,
                                     servers, extra}) {
  const site = hostedCopy();
  const server = await serve(site.root);
  servers.push(server);
  const appUrl = server.url + site.path;
  let tab = await engine.open();
  try {
    await tab.goto(appUrl);
    await boardShown(tab);
    const state = await workerState(tab);
    if (state.none && engineName !== 'chromium') {
      console.log(`# ${engineName}: no offline checks here: ${state.why}`);
      return;
    }
    if (!check(state.active, 'the hosted page\'s service worker is active', state.why)) {
      return;
    }
    if (extra) {
      await extra(tab, appUrl);
    }
    const first = await checkStore(tab, appUrl, keptFiles, check, 'installed');

    // Failed installs, each offered during the turn of one start and judged by the next.
    const failedInstalls = [
      {host: 'not-found', what: 'every request answered 404', failing: 'icon-512.png',
       update: 'a change to the worker alone, one file answered 500',
       make: () => newVersion(site, keptFiles, 'worker change', {workerOnly: true})},
      {host: 'unavailable', what: 'every request answered 503 with an HTML page', failing: null,
       update: 'a new worker beside the previous page (an update copied halfway)',
       make: () => newVersion(site, keptFiles, 'half-copied', {halfCopied: true})},
    ];
    let previous = '';
    for (const {host, what, failing, update, make} of failedInstalls) {
      await server.host(host);
      const started = await startInstalled(tab, appUrl, `reloaded with ${what}`, check);
      if (previous) {
        await checkPrevious(tab, appUrl, first, check, `after ${previous}`);
      }
      const fate = await playReported(tab, started, `reloaded with ${what}`, check, playTurn,
                                      async (play) => {
                                        await server.host('files', failing);
                                        make();
                                        return updateFate(tab, play);
                                      });
      // The cache the new worker would fill (its name is written into it).
      const own = cacheOf(site.folder, appUrl);
      check(fate === 'redundant' && own !== first,
            `${update}: the new worker, with a cache name of its own, does not install`,
            `the new worker ${fate}, its cache ${own}`);
      previous = update;
    }

    // A new version, offered while the game of the next start plays.
    const open = 'every request taken and never answered';
    await server.host('silent');
    const started = await startInstalled(tab, appUrl, `reloaded with ${open}`, check);
    await checkPrevious(tab, appUrl, first, check, `after ${previous}`);
    const fate = await playReported(
        tab, started, `reloaded with ${open}, a new version offered during the turn`, check,
        playTurn,
        async (play) => {
          await server.host('files');
          newVersion(site, keptFiles, 'version 2');
          return updateFate(tab, play);
        });
    const during = await workers(tab);
    const store = await hostedStore(tab);
    const icon = await servedIconWidth(tab);
    check(fate === 'installed' && during.waiting === 'installed' &&
              during.active === 'activated' && icon === 192 &&
              store.caches.some((c) => c.name === first),
          'the new version installs beside the open game and waits; the open page is still ' +
              'served its own version\'s files, from their cache',
          `the new worker ${fate}; icon-192.png ${icon} pixels wide; ${
              JSON.stringify({workers: during, caches: store.caches.map((c) => c.name)})}`);

    const waiting = store.caches.find((c) => c.name !== first);
    const keptUrls = cacheAddresses(appUrl, keptFiles);
    check(waiting !== undefined && waiting.kept.join() === keptUrls,
          'the waiting version keeps the page\'s own files in a cache of its own',
          JSON.stringify(store.caches));

    // The next start, the game closed and the server gone: the new version, and a whole turn.
    await server.host('gone');
    tab = await closeAndOpen(engine, tab);
    const next = 'the next start, with the server gone';
    const startedNext = await startInstalled(tab, appUrl, next, check);
    const second = await checkStore(tab, appUrl, keptFiles, check, 'the next start', 5000);
    await checkVersion(tab, 'version 2', second !== first && second === (waiting || {}).name,
                       'the next start is the new version, served its own files', second, check);
    await playReported(tab, startedNext, next, check, playTurn);

    // A new version whose cache is lost while it waits (cleared, or deleted by a worker of
    // another version): the next start, with the server there, stalled or gone, is at once the
    // version before it, from its whole cache, while the new one keeps its files again in the
    // background; the start after, with the server gone, is the new version. The last adds a
    // file, which the version before it does not keep: that version still serves, and plays a
    // whole turn.
    let current = {name: second, marker: 'version 2', files: keptFiles};
    const added = 'added.txt';
    for (const [marker, host, files] of [['version 3', 'files', keptFiles],
                                         ['version 4', 'silent', keptFiles],
                                         ['version 5', 'gone', [...keptFiles, added]]]) {
      await server.host('files');
      newVersion(site, files, marker, {added: files.includes(added) ? added : null});
      const offered = await updateFate(tab);
      const before = (await hostedStore(tab)).caches.map((c) => c.name);
      const lost = before.find((name) => name !== current.name) || '';
      check(offered === 'installed' && before.length === 2 && lost !== '',
            `${marker}: installs beside the open game and waits`,
            `the new worker ${offered}; caches ${JSON.stringify(before)}`);
      if (lost) {
        await tab.evaluate((name) => caches.delete(name), lost);
      }
      // The server as it is to be before the page closes: the new version takes over then.
      await server.host(host);
      tab = await closeAndOpen(engine, tab);
      const what = `${marker}, its cache lost while it waited, started with the server ${
          {files: 'there', silent: 'stalled', gone: 'gone'}[host]}`;
      const startedLost = await startInstalled(tab, appUrl, what, check);
      const serving = (await hostedStore(tab)).caches.find((c) => c.name === current.name);
      await checkVersion(
          tab, current.marker,
          serving !== undefined && serving.kept.join() === cacheAddresses(appUrl, current.files),
          `${what}: the page is ${current.marker}, from its own whole cache`,
          JSON.stringify(serving), check);
      if (host === 'gone') {
        await playReported(tab, startedLost, what, check, playTurn);
      }
      // Each file the page asks for (a picture, here) starts the new version's refill anew,
      // where one ended with the stalled server or with none.
      await server.host('files');
      const refilled = await keptAgain(tab, lost, files);
      check(refilled, `${marker}: keeps its files again once the server answers`,
            JSON.stringify((await hostedStore(tab)).caches));
      await server.host('gone');
      tab = await closeAndOpen(engine, tab);
      const after = `${marker}, the start after, with the server gone`;
      await startInstalled(tab, appUrl, after, check);
      const name = await checkStore(tab, appUrl, files, check, after, 5000);
      await checkVersion(tab, marker, name === lost, `${after}: the page is ${marker}`, name,
                         check);
      current = {name, marker, files};
    }
    await tab.close();
    tab = null;

    // Installed from a host that sends index.html to its folder, on an origin of its own.
    const prettySite = hostedCopy();
    const pretty = await serve(prettySite.root);
    servers.push(pretty);
    await pretty.host('pretty');
    const prettyUrl = pretty.url + prettySite.path;
    const prettyWhat = 'installed from a host that redirects index.html to its folder';
    tab = await engine.open();
    await tab.goto(prettyUrl);
    await boardShown(tab);
    const prettyState = await workerState(tab);
    check(prettyState.active, `${prettyWhat}: the worker is active`, prettyState.why);
    await checkStore(tab, prettyUrl, keptFiles, check, prettyWhat);
    await pretty.host('gone');
    const startedPretty =
        await startInstalled(tab, prettyUrl, `${prettyWhat}, reloaded with it gone`, check);
    await playReported(tab, startedPretty, `${prettyWhat}, reloaded with it gone`, check, playTurn);
    await tab.close();
    tab = null;

    await checkWithoutTimeout({engine, check, playTurn, site: hostedCopy(), keptFiles, servers});
  } finally {
    if (tab) {
      await tab.close();
    }
  }
}

// Resolves to whether the cache `name` at `tab` holds `keptFiles` and their list within 10 s,
// the page asking for a picture meanwhile (each file asked for may start a refill); false where
// the tab holds no page of ours (a browser's error page after a failed start).
async function keptAgain(tab, name, keptFiles) {
  return eventually(tab, 10000, async ([cacheName, count]) => {
    if (!self.caches) {
      return false;
    }
    await new Promise((done) => {
      const picture = new Image();
      picture.onload = picture.onerror = done;
      picture.src = `icon-192.png?${performance.now()}`;
    });
    // Opened only once it is there: opening makes a cache.
    return (await caches.has(cacheName)) &&
           (await (await caches.open(cacheName)).keys()).length === count;
  }, [name, keptFiles.length + 1]);
}

// The name of the cache the worker in `folder` fills for the page at `appUrl`.
function cacheOf(folder, appUrl) {
  const [, version] = /^const version = '(\w+)';$/m.exec(
      readFileSync(join(folder, 'service-worker.js'), 'utf8'));
  return `igra-${version} ${appUrl}`;
}

// The page at `site`, on an origin of its own, with a worker run where AbortSignal.timeout
// does not exist (as in the browsers before it): the worker served with it deleted first.
// Installed, its cache lost, started with the server there: the page starts, and the worker
// keeps its files again; started after that with the server gone, it plays from them.
async function checkWithoutTimeout({engine, check, playTurn, site, keptFiles, servers}) {
  const worker = join(site.folder, 'service-worker.js');
  const text = readFileSync(worker, 'utf8');
  const strict = "'use strict';\n";
  if (!text.includes(strict)) {
    throw new Error(`no "${strict.trim()}" line in ${worker} to put the deletion after`);
  }
  writeFileSync(worker, text.replace(strict, `${strict}delete AbortSignal.timeout;\n`));
  const server = await serve(site.root);
  servers.push(server);
  const appUrl = server.url + site.path;
  const what = 'a worker without AbortSignal.timeout';
  const tab = await engine.open();
  try {
    await tab.goto(appUrl);
    await boardShown(tab);
    const state = await workerState(tab);
    if (!check(state.active, `${what}: active`, state.why)) {
      return;
    }
    await tab.evaluate(async () => {
      for (const name of await caches.keys()) {
        await caches.delete(name);
      }
    });
    await startInstalled(tab, appUrl, `${what}, its cache lost, started online`, check);
    const name = cacheOf(site.folder, appUrl);
    check(await keptAgain(tab, name, keptFiles), `${what}: keeps its files again`,
          JSON.stringify((await hostedStore(tab)).caches));
    await server.host('gone');
    const offline = `${what}, started after that with the server gone`;
    const started = await startInstalled(tab, appUrl, offline, check);
    await checkStore(tab, appUrl, keptFiles, check, offline);
    await playReported(tab, started, offline, check, playTurn);
  } finally {
    await tab.close();
  }
}

// Checks that the page at `tab` is the version `marker` ('version N', from the second on, whose
// icon-192.png is the 512-pixel icon) and that `ok` holds; `cacheName` is what served it.
async function checkVersion(tab, marker, ok, what, cacheName, check) {
  const version = (await pageVersion(tab)) || 'version 1';
  const icon = await servedIconWidth(tab);
  return check(version === marker && icon === 512 && ok, what,
               `the page is "${version}", icon-192.png ${icon} pixels wide; cache ${cacheName}`);
}

// After a new worker failed to install: the page started is still the first version, and its
// one cache is the first version's, whole.
async function checkPrevious(tab, appUrl, first, check, when) {
  const version = await pageVersion(tab);
  const store = await hostedStore(tab);
  const names = store.caches.map((c) => c.name);
  check(version === '' && names.join() === first, `${when}: the previous version starts`,
        `the page is "${version}"; caches ${JSON.stringify(store.caches)}`);
}
