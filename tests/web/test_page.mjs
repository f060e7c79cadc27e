// The page in headless Chromium, served on 127.0.0.1: its title, language and board size; the
// dealt board pixel for pixel at device pixel ratios 1 and 2 (and after a change of ratio),
// and at 1.25, 1.5 and 3 in place without the key colour;
// a whole turn by real clicks, with clicks during the motions doing nothing; the page idle
// once nothing moves; a narrow touch screen; no console error, no request but the page's own files,
// nothing stored.
// Usage: node test_page.mjs PAGE_FOLDER ASSETS_FOLDER NPM_FOLDER
import {
  boardBox, boardSize, checkTools, clickBoard, composeBoard, eventually, hatHomes, hatsLifted, hatsLowered,
  launch, loadPuppeteer, loadSprites, openPage, Picture, record, screenshotBoard, sleep, tapBoard,
  startClick, startPlace, startServer, waitFor, waitForRest,
} from './board.mjs';

const [pageFolder, assetsFolder, npmFolder] = process.argv.slice(2);
if (!npmFolder) {
  console.error('Usage: node test_page.mjs PAGE_FOLDER ASSETS_FOLDER NPM_FOLDER');
  process.exit(2);
}
checkTools(pageFolder);
const puppeteer = loadPuppeteer(npmFolder);

// The whole test ends within four minutes, whatever hangs.
const watchdog = setTimeout(() => {
  console.error('not ok - the page test did not finish within 240 s');
  process.exit(1);
}, 240000);

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok' : 'not ok'} - ${what}${!ok && detail ? `: ${detail}` : ''}`);
  failures += ok ? 0 : 1;
  return ok;
}

const ownFiles = new Set(['/', '/index.html', '/style.css', '/igra.js', '/igra.wasm',
                          '/icon-64.png', '/icon-256.png']);
const single = loadSprites(assetsFolder, 1);
const double = loadSprites(assetsFolder, 2);

// The slots (1 to 3) whose dealt board, coin there, matches `shot` exactly.
function dealtSlots(shot, sprites, ratio) {
  return [1, 2, 3].filter((coin) => composeBoard(sprites, ratio, {coin, hats: hatHomes, start: true})
                                        .differences(shot) === 0);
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

const startAlone = single.start;
function startShown(shot) {
  return shot.crop(startPlace[0], startPlace[1], startAlone.width, startAlone.height)
             .differences(startAlone) === 0;
}

async function checkPageAndTurn(browser, server) {
  const {page, seen} = await openPage(browser, server);
  check(await page.title() === 'Игра Зорбина', 'the title is Игра Зорбина');
  check(await page.$eval('html', (html) => html.lang) === 'bg', 'the page is in Bulgarian');
  const box = await boardBox(page);
  check(box.width === boardSize.width && box.height === boardSize.height,
        'the board is 656 x 347 CSS pixels', `${box.width} x ${box.height}`);
  const backing = await page.$eval('canvas', (c) => [c.width, c.height]);
  check(backing[0] === 656 && backing[1] === 347, 'its canvas has 656 x 347 pixels at ratio 1',
        backing.join(' x '));
  check(await page.$$eval('body *', (all) => all.map((e) => e.tagName).join()) ===
            'CANVAS,SCRIPT',
        'the page holds the board and its script, nothing else');

  const dealt = await screenshotBoard(page);
  const slots = dealtSlots(dealt, single, 1);
  check(slots.length === 1,
        'ratio 1: the dealt board is the assets\' pictures at their places, one coin in view',
        `matches coin slots [${slots}]`);

  // Start, then clicks on every hat and on Start's place while the hats move.
  const beforeStart = await record(page);
  await clickBoard(page, ...startClick);
  await waitFor(page, 5000, 'the hats starting to move',
                (puts) => window.__igraRecord.puts > puts + 2, beforeStart.puts);
  for (const [x, y] of hatsLowered) {
    await clickBoard(page, x + 87, y + 47);
  }
  await clickBoard(page, ...startClick);
  await waitForRest(page, 30000);
  const shuffled = await record(page);
  const ticks = shuffled.ticks.length - beforeStart.ticks.length;
  check(ticks >= 121 + 111 * 15 && ticks <= 121 + 111 * 29 + 20,
        'the shuffle took the ticks of 15 to 29 swaps', `${ticks} ticks`);
  const rest = await screenshotBoard(page);
  check(rest.differences(composeBoard(single, 1, {coin: 0, hats: hatsLowered, start: false})) === 0,
        'the shuffle ends with the hats lowered and nothing else in view: the clicks during it ' +
            'did nothing');

  // The guess on hat 3: lifted first, then 2, then 1; a click on hat 1 during the reveal is no
  // second guess.
  await clickBoard(page, hatsLowered[2][0] + 87, hatsLowered[2][1] + 47);
  const seenLifted = [];
  let clickedDuring = false;
  const end = Date.now() + 15000;
  for (let shot = await screenshotBoard(page); Date.now() < end; shot = await screenshotBoard(page)) {
    const lifted = liftedHats(shot).join();
    if (lifted && seenLifted[seenLifted.length - 1] !== lifted) {
      seenLifted.push(lifted);
    }
    if (lifted && !clickedDuring) {
      await clickBoard(page, hatsLowered[0][0] + 87, hatsLowered[0][1] + 47);
      clickedDuring = true;
    }
    if (startShown(shot)) {
      break;
    }
  }
  check(seenLifted.join(' / ') === '3 / 2,3 / 1,2,3',
        'the reveal lifts hat 3, then 2, then 1, with Start back at the end',
        `lifted hats seen: ${seenLifted.join(' / ')}`);
  await waitForRest(page, 10000);
  const revealed = await screenshotBoard(page);
  const found = [1, 2, 3].filter(
      (slot) => revealed.differences(
                    composeBoard(single, 1, {coin: slot, hats: hatsLifted, start: true})) === 0);
  check(found.length === 1,
        'after the reveal: the hats lifted, one coin in view, Start back; the click during the ' +
            'reveal did nothing',
        `matches coin slots [${found}]`);
  const coin = found[0];

  // Nothing runs while nothing moves.
  const idleFrom = await record(page);
  await sleep(1000);
  const idleTo = await record(page);
  check(idleTo.puts === idleFrom.puts && idleTo.timers === idleFrom.timers &&
            idleTo.frames === idleFrom.frames,
        'idle for 1 s: no drawing, no timer, no animation frame',
        `${idleTo.puts - idleFrom.puts} drawings, ${idleTo.timers - idleFrom.timers} timers, ` +
            `${idleTo.frames - idleFrom.frames} frames`);

  // A change of ratio (browser zoom, another screen) fits the board anew from the 2x pictures.
  await page.setViewport({width: 800, height: 501, deviceScaleFactor: 2});
  // Headless Chromium evaluates media queries when it renders a frame: a screenshot makes one.
  await screenshotBoard(page);
  await waitFor(page, 10000, 'the board refitted at ratio 2',
                () => document.querySelector('canvas').width === 1312);
  await waitForRest(page, 10000, 300);
  const refitted = await screenshotBoard(page);
  check(refitted.differences(composeBoard(double, 2, {coin, hats: hatsLifted, start: true})) === 0,
        'after a change to ratio 2 the board is drawn from the 2x pictures');

  const stored = await page.evaluate(async () => ({
    local: localStorage.length,
    session: sessionStorage.length,
    databases: (await indexedDB.databases()).length,
    caches: (await caches.keys()).length,
    workers: (await navigator.serviceWorker.getRegistrations()).length,
  }));
  const cookies = await page.cookies();
  check(cookies.length === 0 && Object.values(stored).every((n) => n === 0),
        'nothing stored: no cookie, storage, database, cache or service worker',
        JSON.stringify({cookies: cookies.length, ...stored}));
  await page.close();
  return seen;
}

async function checkRatio2(browser, server) {
  const {page, seen} = await openPage(browser, server, {ratio: 2});
  const backing = await page.$eval('canvas', (c) => [c.width, c.height]);
  check(backing[0] === 1312 && backing[1] === 694, 'its canvas has 1312 x 694 pixels at ratio 2',
        backing.join(' x '));
  const slots = dealtSlots(await screenshotBoard(page), double, 2);
  check(slots.length === 1,
        'ratio 2: the dealt board is the 2x pictures at doubled places, one coin in view',
        `matches coin slots [${slots}]`);
  await page.close();
  return seen;
}

// At the other common ratios the board is drawn from the 2x pictures, smoothly reduced (or, at
// 3, enlarged): a backing store of the board's size times the ratio, the pictures in place (as
// much of the board covered as at ratio 1), and no trace of the hats' magenta key colour.
async function checkOtherRatios(browser, server) {
  const pinkish = (c) => {
    const [r, g, b] = [c >> 16, (c >> 8) & 0xff, c & 0xff];
    return r > g + 40 && b > g + 40;
  };
  const covered = (picture) => picture.pixels.filter((c) => c !== 0xffffff).length /
                               picture.pixels.length;
  const expected = covered(composeBoard(single, 1, {coin: 1, hats: hatHomes, start: true}));
  const seen = [];
  for (const ratio of [1.25, 1.5, 3]) {
    const opened = await openPage(browser, server, {ratio});
    seen.push(opened.seen);
    const backing = await opened.page.$eval('canvas', (c) => [c.width, c.height]);
    const size = [Math.round(656 * ratio), Math.round(347 * ratio)];
    const shot = await screenshotBoard(opened.page);
    const pink = shot.pixels.filter(pinkish).length;
    const share = covered(shot);
    check(backing.join() === size.join() && pink === 0 && Math.abs(share / expected - 1) < 0.1,
          `ratio ${ratio}: a ${size.join(' x ')} canvas with the pictures in place, no magenta`,
          `canvas ${backing.join(' x ')}, ${pink} pinkish pixels, ` +
              `${(100 * share).toFixed(1)} % covered against ${(100 * expected).toFixed(1)} %`);
    await opened.page.close();
  }
  return seen;
}

async function checkNarrow(browser, server) {
  const {page, seen} = await openPage(browser, server, {width: 400, height: 400, touch: true});
  const box = await boardBox(page);
  check(box.width === 400 && Math.abs(box.height - (400 * 347) / 656) < 0.5 && box.x === 0,
        'a 400-pixel-wide screen shows the whole board, scaled down',
        `${box.width} x ${box.height} at ${box.x}`);
  const before = await record(page);
  await tapBoard(page, ...startClick);
  check(await eventually(page, 5000, (puts) => window.__igraRecord.puts > puts + 2, before.puts),
        'a tap on Start on the smaller board of a touch screen starts the shuffle');
  await page.close();
  return seen;
}

const server = await startServer(pageFolder);
const browser = await launch(puppeteer);
try {
  const seen = [await checkPageAndTurn(browser, server), await checkRatio2(browser, server),
                ...(await checkOtherRatios(browser, server)), await checkNarrow(browser, server)];
  const errors = seen.flatMap((s) => [...s.errors,
                                      ...s.console.filter((line) => line.startsWith('error'))]);
  check(errors.length === 0, 'no error on the console', errors.join('; '));
  const foreign = seen.flatMap((s) => s.requests).filter((url) => {
    const parsed = new URL(url);
    return parsed.origin !== new URL(server.url).origin || !ownFiles.has(parsed.pathname);
  });
  check(foreign.length === 0, 'no request but the page\'s own files', foreign.join(' '));
  const served = server.requests.filter((path) => !ownFiles.has(path));
  check(served.length === 0, 'the server was asked for nothing else', served.join(' '));
} catch (error) {
  check(false, 'the page test ran to its end', error.stack || String(error));
} finally {
  await browser.close();
  await server.close();
  clearTimeout(watchdog);
}
console.log(failures === 0 ? 'all checks passed' : `${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
