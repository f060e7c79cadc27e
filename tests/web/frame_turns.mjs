// Whole turns by real clicks in cross-origin frames of a game site, many in a row, each step
// judged by what is on the screen alone: the page's hosted build served on 127.0.0.1 and framed,
// 800 x 480, by a page on localhost, sandboxed with allow-scripts alone and with allow-scripts
// allow-same-origin. Each turn: the dealt board on screen; after the click on Start the screen
// changes within 3 s; it then stands still for 1.5 s within 30 s, and what stands is the hats
// lowered (a picture stalled mid-shuffle fails here); after the click on hat 3 the hats lifted,
// one coin and Start are on screen within 20 s. A proof run by hand, not part of CI.
// Usage: node frame_turns.mjs ENGINE PAGE_FOLDER ASSETS_FOLDER NPM_FOLDER [RUNS]
//        (RUNS turns in each sandbox, 20 unless given)
import {rmSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

import {
  checkPage, clickBoard, composeBoard, decodePng, framingPage, hatHomes, hatsLifted, hatsLowered,
  loadSprites, screenshotBoard, startClick, tempFolder,
} from './board.mjs';
import {engineNames, frameOf, launchEngine} from './engines.mjs';
import {serve} from './server.mjs';

const [engineName, pageFolder, assetsFolder, npmFolder, runsText = '20'] = process.argv.slice(2);
const runs = Number(runsText);
if (!npmFolder || !engineNames.includes(engineName) || !(runs >= 1)) {
  console.error(`Usage: node frame_turns.mjs ${engineNames.join('|')} PAGE_FOLDER ASSETS_FOLDER ` +
                'NPM_FOLDER [RUNS]');
  process.exit(2);
}
checkPage(pageFolder);

const sandboxes = ['allow-scripts', 'allow-scripts allow-same-origin'];
// A turn takes some 10 s; its waits add up to 75 s at most.
const watchdog = setTimeout(() => {
  console.error('not ok - the frame turns did not finish in time');
  process.exit(1);
}, runs * sandboxes.length * 90000 + 60000);

const sprites = loadSprites(assetsFolder, 1);
const boards = (hats) => [1, 2, 3].map((coin) => composeBoard(sprites, 1, {coin, hats,
                                                                           start: true}));
const dealt = boards(hatHomes);
const revealed = boards(hatsLifted);
const lowered = composeBoard(sprites, 1, {coin: 0, hats: hatsLowered, start: false});
const same = (a, b) => a.differences(b) === 0;

// Screenshots of the board at `framed` until `done(shot, since)` (since: when the screen last
// changed) holds; resolves to the last shot, or null when `ms` pass first.
async function watch(framed, ms, done) {
  const end = Date.now() + ms;
  let last = null;
  let since = Date.now();
  for (;;) {
    const shot = await screenshotBoard(framed);
    if (last === null || !same(shot, last)) {
      [last, since] = [shot, Date.now()];
    }
    if (done(shot, since)) {
      return shot;
    }
    if (Date.now() > end) {
      return null;
    }
  }
}

// One whole turn in `framed`; resolves to '' or to the step that failed.
async function turn(framed) {
  // Where the presses reach the page, in its CSS pixels, to tell a click lost on its way from
  // a picture behind the game when a step fails.
  await framed.evaluate(() => {
    window.pressesSeen = [];
    addEventListener('mousedown', (event) => pressesSeen.push([event.clientX, event.clientY]),
                     true);
  });
  const first = await watch(framed, 20000, (shot) => dealt.some((board) => same(board, shot)));
  if (!first) {
    return 'the dealt board not on screen within 20 s';
  }
  await clickBoard(framed, ...startClick);
  if (!(await watch(framed, 3000, (shot) => !same(shot, first)))) {
    return 'after the click on Start, no change on screen within 3 s';
  }
  const still = await watch(framed, 30000, (shot, since) => Date.now() - since >= 1500);
  if (!still) {
    return 'the hats not at rest on screen within 30 s';
  }
  if (!same(still, lowered)) {
    return `the screen stood still for 1.5 s with the hats not lowered (${
        still.differences(lowered)} pixels differ): a picture behind the game`;
  }
  await clickBoard(framed, hatsLowered[2][0] + 87, hatsLowered[2][1] + 47);
  if (!(await watch(framed, 20000, (shot) => revealed.some((board) => same(board, shot))))) {
    return 'after the click on a hat at rest, the hats lifted, one coin and Start not on ' +
           'screen within 20 s';
  }
  return '';
}

// What the frame's page saw and holds once a step failed: where the presses reached it, which
// board its canvas holds, and whether it still gets display frames.
async function afterFailure(framed) {
  const seen = await framed.evaluate(async () => ({
    presses: window.pressesSeen,
    canvas: document.querySelector('canvas').toDataURL('image/png'),
    frame: await Promise.race([new Promise((done) => requestAnimationFrame(() => done(true))),
                               new Promise((done) => setTimeout(() => done(false), 1000))]),
  }));
  const canvas = decodePng(Buffer.from(seen.canvas.split(',')[1], 'base64'));
  const holds = [['the hats lifted', revealed], ['the hats lowered', [lowered]],
                 ['the dealt board', dealt]]
                    .filter(([, pictures]) => pictures.some((board) => same(board, canvas)))
                    .map(([name]) => name);
  return `the page saw presses at ${JSON.stringify(seen.presses)}; its canvas holds ${
      holds[0] || 'another picture'}; ${seen.frame ? 'a' : 'no'} display frame within 1 s`;
}

const folders = [];
const servers = [];
let engine = null;
let failures = 0;
try {
  const game = await serve(pageFolder);
  servers.push(game);
  const gameUrl = game.url.replace('127.0.0.1', 'localhost');
  const host = tempFolder('igra-site-');
  folders.push(host);
  sandboxes.forEach((sandbox, i) => writeFileSync(join(host, `frame${i}.html`),
                                                  framingPage(gameUrl, sandbox, 800, 480)));
  const site = await serve(host);
  servers.push(site);
  engine = await launchEngine(engineName, npmFolder);
  console.log(`# ${engine.version}`);
  for (let run = 1; run <= runs; ++run) {
    for (const [i, sandbox] of sandboxes.entries()) {
      const tab = await engine.open({width: 900, height: 560});
      let failed;
      try {
        await tab.goto(`${site.url}frame${i}.html`);
        const framed = await frameOf(tab);
        failed = await turn(framed);
        if (failed) {
          failed += `; ${await afterFailure(framed)}`;
        }
      } catch (error) {
        failed = String(error.message || error).split('\n')[0];
      } finally {
        await tab.close();
      }
      failures += failed ? 1 : 0;
      console.log(`${failed ? 'not ok' : 'ok'} - ${engineName}: turn ${run}, sandbox "${sandbox}"${
          failed ? `: ${failed}` : ''}`);
    }
  }
} finally {
  if (engine) {
    await engine.close().catch(() => {});
  }
  for (const server of servers) {
    await server.close();
  }
  for (const folder of folders) {
    rmSync(folder, {recursive: true, force: true});
  }
}
clearTimeout(watchdog);
const total = runs * sandboxes.length;
console.log(`${total - failures} of ${total} turns whole`);
process.exit(failures === 0 ? 0 : 1);
