// The page in one browser engine (chromium, firefox or webkit), from one source for all three.
// In each: igra.html opened from disk with nothing beside it; its title, language and board;
// the dealt board pixel for pixel; a whole turn by real clicks, with clicks during the motions
// doing nothing and the hats lifted in the order of the guess; the page idle once nothing
// moves; nothing stored; no request but itself; no console error where the engine reports them.
// The hosted page as a web app, served under a sub-path: its service worker active, and then
// (offline.mjs) the installed page starting from what it keeps and playing whole turns whatever
// the host does, updates taken only at the next start, failed ones leaving the previous version
// whole (where Firefox or WebKit run no service worker here, the output says why); and the
// page inside cross-origin frames, sandboxed with allow-scripts alone and with
// allow-same-origin too, playing a turn by real clicks, and fitted, centred, into a small one.
// In Chromium also: the manifest as the browser parsed it and no installability error; the
// overscroll and touch settings as computed; the hosted page at device pixel ratios 1 to 3,
// after a change of ratio, and on a narrow touch screen; and the sentence the page shows
// instead of the board without WebAssembly and when the program fails to load.
// Usage: node test_page.mjs ENGINE PAGE_FOLDER ASSETS_FOLDER NPM_FOLDER
import {
  copyFileSync, mkdirSync, readdirSync, rmSync, writeFileSync,
} from 'node:fs';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';

import {
  boardBox, boardShown, boardSize, checkPage, clickBoard, composeBoard, eventually, framingPage,
  hatHomes, hatsLifted, hatsLowered, loadSprites, motion, openPage, Picture, record,
  screenshotBoard, sleep, startClick, startPlace, tapBoard, tempFolder, waitFor, waitForRest,
  within,
} from './board.mjs';
import {engineNames, frameOf, launchEngine} from './engines.mjs';
import {checkOffline} from './offline.mjs';
import {serve} from './server.mjs';

const [engineName, pageFolder, assetsFolder, npmFolder] = process.argv.slice(2);
if (!npmFolder || !engineNames.includes(engineName)) {
  console.error(`Usage: node test_page.mjs ${engineNames.join('|')} PAGE_FOLDER ASSETS_FOLDER ` +
                'NPM_FOLDER');
  process.exit(2);
}
checkPage(pageFolder);

// The whole test ends within seven minutes, whatever hangs.
const watchdog = setTimeout(() => {
  console.error('not ok - the page test did not finish within 420 s');
  process.exit(1);
}, 420000);

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok' : 'not ok'} - ${engineName}: ${what}${!ok && detail ? `: ${detail}` : ''}`);
  failures += ok ? 0 : 1;
  return ok;
}

// The sentences the page shows instead of the board.
const noWebAssembly = 'Играта не може да тръгне: в този браузър WebAssembly липсва или е изключен.';
const cannotLoad = 'Играта не успя да се зареди; презаредете страницата.';

const single = loadSprites(assetsFolder, 1);
const double = loadSprites(assetsFolder, 2);

// The slots (1 to 3) whose board with Start shown, the hats at `hats` (at home: the dealt
// board) and the coin there, matches `shot` exactly.
function coinSlots(shot, sprites, ratio, hats = hatHomes) {
  return [1, 2, 3].filter((coin) => composeBoard(sprites, ratio, {coin, hats, start: true})
                                        .differences(shot) === 0);
}

// A screenshot of the board at `tab` that `accept` takes, or the last one taken after 5 s: a
// picture the page drew can reach the screen a frame or two later (in a frame from another
// origin, more).
async function settledShot(tab, accept) {
  const end = Date.now() + 5000;
  for (;;) {
    const shot = await screenshotBoard(tab);
    if (accept(shot) || Date.now() > end) {
      return shot;
    }
    await sleep(50);
  }
}

// The coin's slots on the screen (see coinSlots), once one matches, within 5 s.
async function slotsOnScreen(tab, sprites, ratio, hats = hatHomes) {
  const matches = (shot) => coinSlots(shot, sprites, ratio, hats);
  return matches(await settledShot(tab, (shot) => matches(shot).length === 1));
}

// Which hats stand lifted on `shot` (ratio 1): a hat is lifted when its lifted rectangle shows
// exactly the hat over the ground.
const hatAlone = new Picture(single.hat.width, single.hat.height).draw(single.hat, 0, 0, true);
function liftedHats(shot) {
  return [1, 2, 3].filter((slot) => {
    const [x, y] = hatsLifted[slot - 1];
    return shot.crop(x, y, hatAlone.width, hatAlone.height).differences(hatAlone) === 0;
  });
}

function startShown(shot) {
  return shot.crop(startPlace[0], startPlace[1], single.start.width, single.start.height)
             .differences(single.start) === 0;
}

// What the page asked for and stored, judged from inside it (Firefox and WebKit report no
// requests of a file:// page): resources loaded, addresses in the document that are not data:,
// and every store the browser offers there.
async function pageFootprint(tab) {
  return tab.evaluate(async () => {
    const count = async (make) => {
      try {
        return await make();
      } catch {
        return 0;
      }
    };
    const addresses = [...document.querySelectorAll('[src], [href]')]
                          .map((e) => e.getAttribute('src') || e.getAttribute('href'));
    return {
      resources: performance.getEntriesByType('resource').map((e) => e.name),
      addresses: addresses.filter((a) => !a.startsWith('data:')),
      stored: {
        local: await count(() => localStorage.length),
        session: await count(() => sessionStorage.length),
        databases: await count(async () => (await indexedDB.databases()).length),
        caches: await count(async () => (self.caches ? (await caches.keys()).length : 0)),
        workers: await count(async () => (navigator.serviceWorker
                                               ? (await navigator.serviceWorker.getRegistrations()).length
                                               : 0)),
        cookie: document.cookie.length,
      },
    };
  });
}

// The page opened from disk, alone in a folder: the board, a whole turn, idleness, what it
// asked for and stored.
async function checkFromDisk(engine) {
  const folder = tempFolder('igra-page-');
  try {
    copyFileSync(join(pageFolder, 'igra.html'), join(folder, 'igra.html'));
    const url = pathToFileURL(join(folder, 'igra.html')).href;
    const {tab} = await openPage(engine, url);
    try {
      return await checkPageAndTurn(tab, url);
    } finally {
      await tab.close();
    }
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
}

async function checkPageAndTurn(tab, url) {
  const results = [];
  const expect = (ok, what, detail) => results.push([ok, what, detail]);
  const facts = await tab.evaluate(() => ({
    title: document.title,
    lang: document.documentElement.lang,
    backing: [document.querySelector('canvas').width, document.querySelector('canvas').height],
    elements: [...document.body.children].map((e) => e.tagName).join(),
    main: [...document.querySelectorAll('main')]
              .map((e) => [...e.children].map((c) => c.tagName).join()),
    description: [...document.querySelectorAll('meta[name="description"]')].map((e) => e.content),
  }));
  expect(facts.title === 'Игра Зорбина', 'the title is Игра Зорбина', facts.title);
  expect(facts.lang === 'bg', 'the page is in Bulgarian', facts.lang);
  // What search engines and screen readers are given: one description, in Bulgarian, and the
  // board as the page's main landmark.
  expect(facts.description.length === 1 && /^[А-Яа-я].{40,}/.test(facts.description[0]),
         'one description, in Bulgarian', JSON.stringify(facts.description));
  expect(facts.main.join('|') === 'CANVAS', 'the board is the page\'s one main landmark',
         JSON.stringify(facts.main));
  const box = await boardBox(tab);
  expect(box.width === boardSize.width && box.height === boardSize.height,
         'the board is 656 x 347 CSS pixels', `${box.width} x ${box.height}`);
  expect(facts.backing.join() === '656,347', 'its canvas has 656 x 347 pixels at ratio 1',
         facts.backing.join(' x '));
  expect(facts.elements === 'MAIN,SCRIPT,SCRIPT,SCRIPT',
         'the page holds the board and its scripts (the program, its loader), nothing else',
         facts.elements);

  const slots = await slotsOnScreen(tab, single, 1);
  expect(slots.length === 1,
         'the dealt board is the assets\' pictures at their places, one coin in view',
         `matches coin slots [${slots}]`);

  // Start, then clicks on every hat and on Start's place while the hats move.
  const beforeStart = await record(tab);
  await clickBoard(tab, ...startClick);
  await waitFor(tab, 5000, 'the hats starting to move',
                (puts) => window.__igraRecord.puts > puts + 2, beforeStart.puts);
  for (const [x, y] of hatsLowered) {
    await clickBoard(tab, x + 87, y + 47);
  }
  await clickBoard(tab, ...startClick);
  await waitForRest(tab, 30000);
  const shuffled = await record(tab);
  const ticks = shuffled.ticks.length - beforeStart.ticks.length;
  expect(ticks >= 121 + 111 * 15 && ticks <= 121 + 111 * 29 + 20,
         'the shuffle took the ticks of 15 to 29 swaps', `${ticks} ticks`);
  const rest = await screenshotBoard(tab);
  expect(rest.differences(composeBoard(single, 1, {coin: 0, hats: hatsLowered, start: false})) === 0,
         'the shuffle ends with the hats lowered and nothing else in view: the clicks during it ' +
             'did nothing');

  // The guess on hat 3: lifted first, then 2, then 1; a click on hat 1 during the reveal is no
  // second guess.
  await clickBoard(tab, hatsLowered[2][0] + 87, hatsLowered[2][1] + 47);
  const seenLifted = [];
  let clickedDuring = false;
  const end = Date.now() + 15000;
  for (let shot = await screenshotBoard(tab); Date.now() < end; shot = await screenshotBoard(tab)) {
    const lifted = liftedHats(shot).join();
    if (lifted && seenLifted[seenLifted.length - 1] !== lifted) {
      seenLifted.push(lifted);
    }
    if (lifted && !clickedDuring) {
      await clickBoard(tab, hatsLowered[0][0] + 87, hatsLowered[0][1] + 47);
      clickedDuring = true;
    }
    if (startShown(shot)) {
      break;
    }
  }
  expect(seenLifted.join(' / ') === '3 / 2,3 / 1,2,3',
         'the reveal lifts hat 3, then 2, then 1, with Start back at the end',
         `lifted hats seen: ${seenLifted.join(' / ')}`);
  await waitForRest(tab, 10000);
  const found = coinSlots(await screenshotBoard(tab), single, 1, hatsLifted);
  expect(found.length === 1,
         'after the reveal: the hats lifted, one coin in view, Start back; the click during the ' +
             'reveal did nothing',
         `matches coin slots [${found}]`);

  // Nothing runs while nothing moves.
  const idleFrom = await record(tab);
  await sleep(1000);
  const idleTo = await record(tab);
  expect(idleTo.puts === idleFrom.puts && idleTo.timers === idleFrom.timers &&
             idleTo.frames === idleFrom.frames,
         'idle for 1 s: no drawing, no timer, no animation frame',
         `${idleTo.puts - idleFrom.puts} drawings, ${idleTo.timers - idleFrom.timers} timers, ` +
             `${idleTo.frames - idleFrom.frames} frames`);

  const footprint = await pageFootprint(tab);
  const cookies = await tab.cookies();
  expect(cookies.length === 0 && Object.values(footprint.stored).every((n) => n === 0),
         'nothing stored: no cookie, storage, database, cache or service worker',
         JSON.stringify({cookies: cookies.length, ...footprint.stored}));
  expect(footprint.resources.length === 0 && footprint.addresses.length === 0,
         `nothing loaded and no address in the page but data: (${url.slice(0, 8)}…)`,
         [...footprint.resources, ...footprint.addresses].join(' '));
  return results;
}

// Chromium: the hosted page, served, at ratio 1 and 2 (also after a change of ratio), at the
// other common ratios, and on a narrow touch screen.
async function checkHosted(engine, server) {
  const {tab} = await openPage(engine, server.url);
  const slots = await slotsOnScreen(tab, single, 1);
  check(slots.length === 1, 'served index.html: the dealt board at ratio 1',
        `matches coin slots [${slots}]`);
  const coin = slots[0];
  // A change of ratio (browser zoom, another screen) fits the board anew from the 2x pictures.
  await tab.setViewport({width: 800, height: 501, deviceScaleFactor: 2});
  // Headless Chromium evaluates media queries when it renders a frame: a screenshot makes one.
  await screenshotBoard(tab);
  await waitFor(tab, 10000, 'the board refitted at ratio 2',
                () => document.querySelector('canvas').width === 1312);
  await waitForRest(tab, 10000, 300);
  check((await slotsOnScreen(tab, double, 2)).join() === String(coin),
        'after a change to ratio 2 the board is drawn from the 2x pictures');
  await tab.close();

  const opened = await openPage(engine, server.url, {ratio: 2});
  const backing = await opened.tab.evaluate(() => [document.querySelector('canvas').width,
                                                   document.querySelector('canvas').height]);
  check(backing.join() === '1312,694', 'its canvas has 1312 x 694 pixels at ratio 2',
        backing.join(' x '));
  const doubled = await slotsOnScreen(opened.tab, double, 2);
  check(doubled.length === 1,
        'ratio 2: the dealt board is the 2x pictures at doubled places, one coin in view',
        `matches coin slots [${doubled}]`);
  await opened.tab.close();

  // At the other common ratios the board is drawn from the 2x pictures, smoothly reduced (or,
  // at 3, enlarged): a backing store of the board's size times the ratio, the pictures in place
  // (as much of the board covered as at ratio 1), and no trace of the hats' magenta key colour.
  const pinkish = (c) => {
    const [r, g, b] = [c >> 16, (c >> 8) & 0xff, c & 0xff];
    return r > g + 40 && b > g + 40;
  };
  const covered = (picture) => picture.pixels.filter((c) => c !== 0xffffff).length /
                               picture.pixels.length;
  const expected = covered(composeBoard(single, 1, {coin: 1, hats: hatHomes, start: true}));
  for (const ratio of [1.25, 1.5, 3]) {
    const {tab: scaled} = await openPage(engine, server.url, {ratio});
    const size = await scaled.evaluate(() => [document.querySelector('canvas').width,
                                              document.querySelector('canvas').height]);
    const expectedSize = [Math.round(656 * ratio), Math.round(347 * ratio)];
    const shot = await screenshotBoard(scaled);
    const pink = shot.pixels.filter(pinkish).length;
    const share = covered(shot);
    check(size.join() === expectedSize.join() && pink === 0 && Math.abs(share / expected - 1) < 0.1,
          `ratio ${ratio}: a ${expectedSize.join(' x ')} canvas with the pictures in place, ` +
              'no magenta',
          `canvas ${size.join(' x ')}, ${pink} pinkish pixels, ` +
              `${(100 * share).toFixed(1)} % covered against ${(100 * expected).toFixed(1)} %`);
    await scaled.close();
  }

  const {tab: narrow} = await openPage(engine, server.url, {width: 400, height: 400, touch: true});
  const narrowBox = await boardBox(narrow);
  check(narrowBox.width === 400 && Math.abs(narrowBox.height - (400 * 347) / 656) < 0.5 &&
            narrowBox.x === 0,
        'a 400-pixel-wide screen shows the whole board, scaled down',
        `${narrowBox.width} x ${narrowBox.height} at ${narrowBox.x}`);
  const before = await record(narrow);
  await tapBoard(narrow, ...startClick);
  check(await eventually(narrow, 5000, (puts) => window.__igraRecord.puts > puts + 2, before.puts),
        'a tap on Start on the smaller board of a touch screen starts the shuffle');
  await narrow.close();
}

// The sentence in the board's place, and nothing else in view: `prepare` runs in the page
// before its scripts.
async function checkSentence(engine, url, sentence, what, prepare) {
  const tab = await engine.open();
  try {
    if (prepare) {
      await tab.page.evaluateOnNewDocument(prepare);
    }
    await tab.goto(url);
    const shown = await eventually(tab, 10000, (text) => {
      const element = document.querySelector('.failure');
      return element !== null && element.textContent === text;
    }, sentence);
    const state = await tab.evaluate(() => {
      const element = document.querySelector('.failure');
      const rect = element ? element.getBoundingClientRect() : null;
      return {
        canvas: document.querySelector('canvas') !== null,
        centre: rect ? [rect.left + rect.width / 2, rect.top + rect.height / 2] : null,
        view: [innerWidth / 2, innerHeight / 2],
      };
    });
    check(shown && !state.canvas && state.centre !== null &&
              Math.abs(state.centre[0] - state.view[0]) < 1 &&
              Math.abs(state.centre[1] - state.view[1]) < 1,
          `${what}: the page says "${sentence}", centred where the board would be`,
          JSON.stringify(state));
  } finally {
    await tab.close();
  }
}

// The hosted page's files, as the zip holds them: everything built beside index.html but the
// single igra.html; all of them but the worker itself are what the worker keeps.
const hostedFiles = readdirSync(pageFolder).filter((name) => name !== 'igra.html').sort();
const keptFiles = hostedFiles.filter((name) => name !== 'service-worker.js');

// Folders made for the test, removed at its end.
const madeFolders = [];
function newFolder() {
  const folder = tempFolder('igra-site-');
  madeFolders.push(folder);
  return folder;
}

// A copy of the hosted page at games/igra/ in a new folder, as a game site hosts it under a
// sub-path: {root, folder, path}.
function hostedCopy() {
  const root = newFolder();
  const folder = join(root, 'games', 'igra');
  mkdirSync(folder, {recursive: true});
  for (const name of hostedFiles) {
    copyFileSync(join(pageFolder, name), join(folder, name));
  }
  return {root, folder, path: 'games/igra/'};
}

// A whole turn by real clicks at full size: the dealt board, Start, the hats at rest lowered,
// the guess on hat 3, the hats lifted with one coin in view and Start back. Resolves to the
// results as [ok, what, detail].
async function playTurn(tab) {
  const results = [];
  const expect = (ok, what, detail) => results.push([ok, what, detail]);
  const slots = await slotsOnScreen(tab, single, 1);
  expect(slots.length === 1, 'the dealt board, one coin in view', `matches coin slots [${slots}]`);
  await motion(tab, 30000, () => clickBoard(tab, ...startClick));
  const lowered = composeBoard(single, 1, {coin: 0, hats: hatsLowered, start: false});
  const rest = await settledShot(tab, (shot) => shot.differences(lowered) === 0);
  expect(rest.differences(lowered) === 0, 'Start shuffles the hats, which come to rest lowered');
  await motion(tab, 20000, () => clickBoard(tab, hatsLowered[2][0] + 87, hatsLowered[2][1] + 47));
  const found = await slotsOnScreen(tab, single, 1, hatsLifted);
  expect(found.length === 1, 'the guess lifts the hats: one coin in view, Start back',
         `matches coin slots [${found}]`);
  return results;
}

// The hosted page as a web app, served under a sub-path: its worker active, then (Chromium) the
// manifest, installability and the touch settings, then the offline checks (offline.mjs).
async function checkApp(engine, servers) {
  await checkOffline({
    engine, engineName, check, playTurn, hostedCopy, keptFiles, servers,
    extra: engineName === 'chromium' ? async (tab, appUrl) => {
      await checkManifest(tab, appUrl);
      await checkTouch(tab);
    } : null,
  });
}

// Chromium: the manifest as the browser fetched and parsed it, and no installability error.
async function checkManifest(tab, appUrl) {
  const client = await tab.page.createCDPSession();
  try {
    const manifest = await client.send('Page.getAppManifest');
    const data = JSON.parse(manifest.data || '{}');
    const at = (address) => new URL(address || '', manifest.url).href;
    const icons = (data.icons || []).map((icon) => `${icon.sizes} ${icon.purpose}`).sort().join();
    const facts = {
      url: manifest.url, errors: manifest.errors, name: data.name, short_name: data.short_name,
      lang: data.lang, display: data.display, orientation: data.orientation,
      background: data.background_color, id: at(data.id), start: at(data.start_url),
      scope: at(data.scope), icons,
    };
    check(manifest.url === `${appUrl}manifest.webmanifest` && manifest.errors.length === 0 &&
              data.name === 'Игра Зорбина' && data.short_name === 'Игра' && data.lang === 'bg' &&
              data.display === 'fullscreen' && data.orientation === 'landscape' &&
              data.background_color === '#ffffff' && facts.id === appUrl &&
              facts.start === appUrl && facts.scope === appUrl &&
              icons === '192x192 any,512x512 any,512x512 maskable',
          'the manifest as the browser parsed it: name, language, full screen, landscape, white, ' +
              'the folder as id, start and scope, the icons',
          JSON.stringify(facts));
    const {installabilityErrors} = await client.send('Page.getInstallabilityErrors');
    check(installabilityErrors.length === 0, 'no installability error',
          JSON.stringify(installabilityErrors));
  } finally {
    await client.detach();
  }
}

// Chromium: no overscroll (pull-to-refresh, bounce) on the page, pinch zoom left possible.
async function checkTouch(tab) {
  const computed = await tab.evaluate(() => ({
    root: getComputedStyle(document.documentElement).overscrollBehaviorY,
    body: getComputedStyle(document.body).overscrollBehaviorY,
    board: getComputedStyle(document.querySelector('canvas')).touchAction,
    viewport: document.querySelector('meta[name="viewport"]').content,
  }));
  check(computed.root === 'none' && computed.body === 'none' &&
            computed.board === 'manipulation' &&
            !/user-scalable|maximum-scale/.test(computed.viewport),
        'no overscroll on the page; the board keeps pinch zoom (touch-action manipulation, a ' +
            'viewport that allows zoom)',
        JSON.stringify(computed));
}

// The hosted page in cross-origin frames of a page on another host: with both sandboxes a whole
// turn at full size, and in a frame smaller than the board the board fitted and centred, and a
// click on Start that starts the shuffle.
async function checkFramed(engine, servers) {
  const site = hostedCopy();
  const game = await serve(site.root);
  servers.push(game);
  const gameUrl = `${game.url.replace('127.0.0.1', 'localhost')}${site.path}`;
  const host = newFolder();
  const frames = [
    {name: 'scripts', sandbox: 'allow-scripts', width: 700, height: 401},
    {name: 'same-origin', sandbox: 'allow-scripts allow-same-origin', width: 700, height: 401},
    {name: 'small', sandbox: 'allow-scripts', width: 420, height: 201},
  ];
  for (const frame of frames) {
    writeFileSync(join(host, `${frame.name}.html`),
                  framingPage(gameUrl, frame.sandbox, frame.width, frame.height));
  }
  const site2 = await serve(host);
  servers.push(site2);
  for (const frame of frames) {
    const what = `in a ${frame.width} x ${frame.height} frame from another origin, sandbox "${
        frame.sandbox}"`;
    const tab = await engine.open();
    try {
      await tab.goto(`${site2.url}${frame.name}.html`);
      const framed = await frameOf(tab);
      await boardShown(framed);
      const box = await boardBox(framed);
      const view = await framed.evaluate(() => [innerWidth, innerHeight]);
      const scale = Math.min(1, view[0] / boardSize.width, view[1] / boardSize.height);
      check(Math.abs(box.width - boardSize.width * scale) < 1 &&
                Math.abs(box.height - boardSize.height * scale) < 1 &&
                Math.abs(box.x + box.width / 2 - view[0] / 2) < 1 &&
                Math.abs(box.y + box.height / 2 - view[1] / 2) < 1,
            `${what}: the whole board fits, centred`,
            `${box.width} x ${box.height} at ${box.x}, ${box.y} in ${view.join(' x ')}`);
      if (scale === 1) {
        for (const [ok, step, detail] of await playTurn(framed)) {
          check(ok, `${what}: ${step}`, detail);
        }
      } else {
        const before = await record(framed);
        await clickBoard(framed, ...startClick);
        check(await eventually(framed, 5000, (puts) => window.__igraRecord.puts > puts + 2,
                               before.puts),
              `${what}: a click on Start on the smaller board starts the shuffle`);
      }
    } finally {
      await tab.close();
    }
  }
}

// Runs the checks of the page from disk; WebKitGTK's web process sometimes crashes under Xvfb
// (a fault of that build, seen with every page), so WebKit gets one more try in a new window.
async function fromDiskWithRetry(engine) {
  try {
    return await checkFromDisk(engine);
  } catch (error) {
    if (engine.name !== 'webkit') {
      throw error;
    }
    console.log(`# WebKit failed (${String(error.message || error).split('\n')[0]}); once more in ` +
                'a new window');
    return checkFromDisk(engine);
  }
}

const server = engineName === 'chromium' ? await within(10000, 'starting the page server',
                                                          serve(pageFolder))
                                          : null;
// The servers of the web app's and the frames' checks, closed at the end.
const servers = [];
let engine = null;
const tabsSeen = [];
try {
  engine = await launchEngine(engineName, npmFolder);
  const open = engine.open;
  engine.open = async (options) => {
    const tab = await open(options);
    if (tab.seen) {
      tabsSeen.push(tab.seen);
    }
    return tab;
  };
  const fromDisk = await fromDiskWithRetry(engine);
  console.log(`# ${engine.version}`);
  for (const [ok, what, detail] of fromDisk) {
    check(ok, `igra.html from disk: ${what}`, detail);
  }
  await checkApp(engine, servers);
  await checkFramed(engine, servers);
  if (server) {
    await checkHosted(engine, server);
    const hostedUrl = server.url;
    await checkSentence(engine, hostedUrl, cannotLoad, 'the program failing to load', () => {
      WebAssembly.instantiate = () => Promise.reject(new Error('refused by the test'));
    });
    const own = new Set(['/', ...hostedFiles.map((name) => `/${name}`)]);
    const served = server.requests.filter((path) => !own.has(path));
    check(served.length === 0, 'the server was asked for the page and its own files alone',
          served.join(' '));
  }
  if (tabsSeen.length > 0) {
    const errors = tabsSeen.flatMap((s) => [...s.errors,
                                            ...s.console.filter((line) => line.startsWith('error'))]);
    // The failure case's own errors (the refused program) are expected there alone.
    const unexpected = errors.filter((line) => !line.includes('refused by the test'));
    check(unexpected.length === 0, 'no error on the console', unexpected.join('; '));
    const ours = [server, ...servers].filter(Boolean).flatMap(
        (s) => [s.url, s.url.replace('127.0.0.1', 'localhost')]);
    const foreign = tabsSeen.flatMap((s) => s.requests).filter(
        (url) => !url.startsWith('data:') && !url.startsWith('file:') &&
                 !ours.some((origin) => url.startsWith(origin)));
    check(foreign.length === 0, 'no request but the page and its own files', foreign.join(' '));
  }
} catch (error) {
  check(false, 'the page test ran to its end', error.stack || String(error));
} finally {
  if (engine) {
    await engine.close().catch(() => {});
  }
  for (const s of [server, ...servers].filter(Boolean)) {
    await s.close();
  }
  for (const folder of madeFolders) {
    rmSync(folder, {recursive: true, force: true});
  }
}

// Without WebAssembly (Chromium without its JIT has none) the page says why it cannot start.
if (engineName === 'chromium' && failures === 0) {
  let jitless = null;
  try {
    jitless = await launchEngine('chromium', npmFolder, {switches: ['--js-flags=--jitless']});
    const folder = tempFolder('igra-page-');
    try {
      copyFileSync(join(pageFolder, 'igra.html'), join(folder, 'igra.html'));
      await checkSentence(jitless, pathToFileURL(join(folder, 'igra.html')).href, noWebAssembly,
                          'without WebAssembly');
    } finally {
      rmSync(folder, {recursive: true, force: true});
    }
  } catch (error) {
    check(false, 'the test without WebAssembly ran to its end', error.stack || String(error));
  } finally {
    if (jitless) {
      await jitless.close().catch(() => {});
    }
  }
}
clearTimeout(watchdog);
console.log(failures === 0 ? 'all checks passed' : `${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
