// What the page's tests and benchmark share, in every engine: the page opened in a tab with its
// drawing, timers and ticks counted, waiting on the page, PNG and BMP decoding, and the expected
// board composed from the assets at the positions the game uses.
import {existsSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {inflateSync} from 'node:zlib';

// The board in client pixels (CSS pixels at full size).
export const boardSize = {width: 656, height: 347};
export const coinPlaces = [[78, 166], [280, 130], [480, 170]];
export const hatHomes = [[31, 47], [233, 11], [433, 51]];
export const hatsLowered = [[31, 157], [233, 121], [433, 161]];
export const hatsLifted = [[31, 37], [233, 1], [433, 41]];
export const startPlace = [260, 308];
// Where a player clicks the Start button.
export const startClick = [324, 322];

// Folders made by tempFolder, removed when the process exits, however it ends (a watchdog's
// exit too).
const tempFolders = [];
process.on('exit', () => {
  for (const folder of tempFolders) {
    rmSync(folder, {recursive: true, force: true});
  }
});

// A new folder in the system's temporary folder, its name beginning with `prefix`, removed when
// the process exits if it is still there.
export function tempFolder(prefix) {
  const folder = mkdtempSync(join(tmpdir(), prefix));
  tempFolders.push(folder);
  return folder;
}

// Ends the process with a sentence on standard error.
export function fail(sentence) {
  console.error(sentence);
  process.exit(1);
}

// Resolves to `promise`'s value, or fails with `what` once `ms` have passed.
export function within(ms, what, promise) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms / 1000} s`)), ms);
    }),
  ]);
}

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Checks that the built page is there; fails at once with a sentence if not.
export function checkPage(pageFolder) {
  for (const file of ['igra.html', 'index.html']) {
    if (!existsSync(join(pageFolder, file))) {
      fail(`The page is not built: ${join(pageFolder, file)} is missing.`);
    }
  }
}

// Counts what the page does from now on: each putImageData (the board's drawing) with its
// time, each timer and animation frame asked for (and how many of those have yet to come), and
// when each tick's timer (a postTask or setTimeout of 1 ms or more) ran, with how many ticks
// each kind of timer gave. Installed once
// the board is shown, through the driver, which the page's Content-Security-Policy does not
// govern; the page's calls look these functions up at every use.
function instrument() {
  if (window.__igraRecord) {
    return;
  }
  const record = {puts: 0, lastPut: -1, timers: 0, frames: 0, framesWaiting: 0, ticks: [],
                  kinds: {setTimeout: 0, postTask: 0}};
  window.__igraRecord = record;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(...args) {
    record.puts++;
    record.lastPut = performance.now();
    return put.apply(this, args);
  };
  const tick = (callback, kind) => function(...args) {
    record.ticks.push(performance.now());
    record.kinds[kind]++;
    return callback.apply(this, args);
  };
  const setTimer = window.setTimeout;
  window.setTimeout = function(callback, delay, ...rest) {
    // WebKit's driver arms a 30 s timer in the page for each script it runs there; the page's
    // own timers are all far shorter.
    record.timers += delay < 10000 ? 1 : 0;
    return setTimer.call(this, delay >= 1 ? tick(callback, 'setTimeout') : callback, delay,
                         ...rest);
  };
  const setRepeating = window.setInterval;
  window.setInterval = function(...args) {
    record.timers++;
    return setRepeating.apply(this, args);
  };
  const frame = window.requestAnimationFrame;
  window.requestAnimationFrame = function(callback) {
    record.frames++;
    record.framesWaiting++;
    return frame.call(this, function(...args) {
      record.framesWaiting--;
      return callback.apply(this, args);
    });
  };
  if (window.scheduler && scheduler.postTask) {
    const postTask = scheduler.postTask;
    scheduler.postTask = function(callback, options) {
      record.timers++;
      const timed = options && options.delay >= 1 ? tick(callback, 'postTask') : callback;
      return postTask.call(this, timed, options);
    };
  }
}

// The page's counts (see instrument).
export async function record(tab) {
  return tab.evaluate(() => {
    const r = window.__igraRecord;
    return {puts: r.puts, lastPut: r.lastPut, timers: r.timers, frames: r.frames,
            ticks: r.ticks.slice(), kinds: {...r.kinds}, now: performance.now()};
  });
}

// Opens `url` in a new tab of `engine` (options as engine.open takes them) and waits until the
// board is shown, which draws it at once; then counts the page's activity. Resolves to the tab
// and the time from the navigation's start to the board shown (ms, polled every 10 ms).
export async function openPage(engine, url, options = {}) {
  const tab = await engine.open(options);
  const started = Date.now();
  await tab.goto(url);
  const shownAfter = (await boardShown(tab)) - started;
  return {tab, shownAfter};
}

// Waits until the page in `tab` (or a frame seen as a tab) shows its board, within 20 s, then
// counts the page's activity. Resolves to the time (Date.now()) the board was seen shown. A board
// seen shown before its picture is on it (every pixel alike) fails: a player would see it blank.
export async function boardShown(tab) {
  const shown = () => {
    const canvas = document.querySelector('canvas');
    if (canvas === null || canvas.style.visibility !== 'visible') {
      return 'hidden';
    }
    const {data} = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    const pixels = new Uint32Array(data.buffer);
    return pixels.every((pixel) => pixel === pixels[0]) ? 'blank' : 'drawn';
  };
  const end = Date.now() + 20000;
  for (let state; (state = await tab.evaluate(shown)) !== 'drawn';) {
    if (state === 'blank') {
      throw new Error('the board was shown blank, before its picture was drawn');
    }
    if (Date.now() > end) {
      throw new Error('the board was not shown within 20 s');
    }
    await sleep(10);
  }
  const seen = Date.now();
  await tab.evaluate(instrument);
  return seen;
}

// How often the page is asked whether something holds, in ms.
let pollInterval = 20;
export function setPollInterval(ms) {
  pollInterval = ms;
}

// Whether `predicate` (run in the page) comes to hold within `ms`, polling.
export async function eventually(tab, ms, predicate, ...args) {
  const end = Date.now() + ms;
  for (;;) {
    if (await tab.evaluate(predicate, ...args)) {
      return true;
    }
    if (Date.now() > end) {
      return false;
    }
    await sleep(pollInterval);
  }
}

// Waits until `predicate` (run in the page) holds; fails after `ms`.
export async function waitFor(tab, ms, what, predicate, ...args) {
  if (!(await eventually(tab, ms, predicate, ...args))) {
    throw new Error(`${what}: not within ${ms / 1000} s`);
  }
}

// Waits until the page has neither ticked nor drawn for `quietMs` and has no animation frame
// to come (the board is drawn at frames, which an engine may hold back while the game ticks on);
// fails after `ms`.
export async function waitForRest(tab, ms, quietMs = 600) {
  await waitFor(tab, ms, 'the board coming to rest', (quiet) => {
    const r = window.__igraRecord;
    const lastTick = r.ticks.length > 0 ? r.ticks[r.ticks.length - 1] : -1;
    return r.framesWaiting === 0 && performance.now() - Math.max(r.lastPut, lastTick) > quiet;
  }, quietMs);
}

// Runs `action` (a click) and waits until the motion it starts has begun and come to rest.
export async function motion(tab, ms, action) {
  const before = await record(tab);
  await action();
  await waitFor(tab, 5000, 'a motion starting', (puts) => window.__igraRecord.puts > puts,
                before.puts);
  await waitForRest(tab, ms);
  return before;
}

// A picture: width x height colours as 0xRRGGBB, row by row.
export class Picture {
  constructor(width, height, fill = 0xffffff) {
    this.width = width;
    this.height = height;
    this.pixels = new Uint32Array(width * height).fill(fill);
  }
  at(x, y) {
    return this.pixels[y * this.width + x];
  }
  // Draws `sprite` with its top-left corner at (left, top); with `keyed`, pixels of the
  // colour of its bottom-left pixel are left undrawn.
  draw(sprite, left, top, keyed = false) {
    const key = sprite.at(0, sprite.height - 1);
    for (let y = 0; y < sprite.height; ++y) {
      for (let x = 0; x < sprite.width; ++x) {
        const colour = sprite.at(x, y);
        const tx = left + x;
        const ty = top + y;
        if ((keyed && colour === key) || tx < 0 || ty < 0 || tx >= this.width ||
            ty >= this.height) {
          continue;
        }
        this.pixels[ty * this.width + tx] = colour;
      }
    }
    return this;
  }
  // The part at (left, top), width x height.
  crop(left, top, width, height) {
    const part = new Picture(width, height);
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        part.pixels[y * width + x] = this.at(left + x, top + y);
      }
    }
    return part;
  }
  // How many pixels differ from `other`, of the same size (every one when the sizes differ).
  differences(other) {
    if (other.width !== this.width || other.height !== this.height) {
      return this.pixels.length;
    }
    let count = 0;
    for (let i = 0; i < this.pixels.length; ++i) {
      count += this.pixels[i] !== other.pixels[i] ? 1 : 0;
    }
    return count;
  }
}

// Decodes an 8-bit RGB or RGBA PNG without interlacing (what Chromium's screenshots are); alpha
// is dropped.
export function decodePng(bytes) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (!bytes.subarray(0, 8).equals(signature)) {
    throw new Error('not a PNG file');
  }
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      channels = {2: 3, 6: 4}[colour];
      if (depth !== 8 || !channels || interlace !== 0) {
        throw new Error('a PNG of a kind not decoded here');
      }
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      let predicted = 0;
      if (filter === 1) {
        predicted = a;
      } else if (filter === 2) {
        predicted = b;
      } else if (filter === 3) {
        predicted = (a + b) >> 1;
      } else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + i] = (line[i] + predicted) & 0xff;
    }
  }
  const picture = new Picture(width, height);
  for (let i = 0; i < width * height; ++i) {
    const p = i * channels;
    picture.pixels[i] = (rows[p] << 16) | (rows[p + 1] << 8) | rows[p + 2];
  }
  return picture;
}

// Decodes an uncompressed 24-bit BMP file, bottom-up or top-down.
export function decodeBmp(bytes) {
  if (bytes.toString('latin1', 0, 2) !== 'BM' || bytes.readUInt16LE(28) !== 24 ||
      bytes.readUInt32LE(30) !== 0) {
    throw new Error('not an uncompressed 24-bit BMP file');
  }
  const offset = bytes.readUInt32LE(10);
  const width = bytes.readInt32LE(18);
  const rawHeight = bytes.readInt32LE(22);
  const height = Math.abs(rawHeight);
  const stride = Math.ceil((width * 3) / 4) * 4;
  const picture = new Picture(width, height);
  for (let y = 0; y < height; ++y) {
    const row = offset + (rawHeight < 0 ? y : height - 1 - y) * stride;
    for (let x = 0; x < width; ++x) {
      const p = row + x * 3;
      picture.pixels[y * width + x] = (bytes[p + 2] << 16) | (bytes[p + 1] << 8) | bytes[p];
    }
  }
  return picture;
}

// The coin, hat and Start pictures from the committed BMP files, at 1 or 2 device pixels per
// client pixel.
export function loadSprites(assetsFolder, ratio) {
  const suffix = ratio === 2 ? '@2x' : '';
  const load = (name) => decodeBmp(readFileSync(join(assetsFolder, `${name}${suffix}.bmp`)));
  return {coin: load('coin'), hat: load('hat'), start: load('start')};
}

// The board as the game draws it at 1 or 2 device pixels per client pixel: white, the coin of
// slot `coin` (1 to 3, or 0 for none), the hats at `hats` with their key colour cut out, and
// the Start button when `start`.
export function composeBoard(sprites, ratio, {coin, hats, start}) {
  const board = new Picture(boardSize.width * ratio, boardSize.height * ratio);
  if (coin > 0) {
    const [x, y] = coinPlaces[coin - 1];
    board.draw(sprites.coin, x * ratio, y * ratio);
  }
  for (const [x, y] of hats) {
    board.draw(sprites.hat, x * ratio, y * ratio, true);
  }
  if (start) {
    board.draw(sprites.start, startPlace[0] * ratio, startPlace[1] * ratio);
  }
  return board;
}

// A game site's page that shows `gameUrl` in one frame of `width` x `height`, sandboxed with
// `sandbox`, inside a margin and a border, as sites frame HTML5 games.
export function framingPage(gameUrl, sandbox, width, height) {
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>A game site</title>
<link rel="icon" href="data:,">
<style>
body { margin: 0; }
iframe { display: block; margin: 20px 30px; border: 2px solid #888; }
</style>
</head><body><iframe src="${gameUrl}" sandbox="${sandbox}" width="${width}"
height="${height}"></iframe></body></html>
`;
}

// The board as the screen shows it, in device pixels.
export async function screenshotBoard(tab) {
  return tab.shot(await boardBox(tab));
}

// The board's position on the page, in CSS pixels.
export async function boardBox(tab) {
  return tab.evaluate(() => {
    const rect = document.querySelector('canvas').getBoundingClientRect();
    return {x: rect.left, y: rect.top, width: rect.width, height: rect.height};
  });
}

// Where client pixel (x, y) of the board lies on the page, wherever and at whatever size the
// page shows the board.
async function pagePoint(tab, x, y) {
  const box = await boardBox(tab);
  const scale = box.width / boardSize.width;
  return [box.x + (x + 0.5) * scale, box.y + (y + 0.5) * scale];
}

// Clicks client pixel (x, y) of the board with the real mouse.
export async function clickBoard(tab, x, y) {
  await tab.click(...(await pagePoint(tab, x, y)));
}

// Taps client pixel (x, y) of the board on a touch screen (a tab opened with touch).
export async function tapBoard(tab, x, y) {
  await tab.tap(...(await pagePoint(tab, x, y)));
}
