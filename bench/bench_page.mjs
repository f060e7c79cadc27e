// Prints the page's figures in Chromium, Firefox and WebKit, each on igra.html opened from disk:
// the time from navigation to the dealt board; the tick during shuffles (median, mean, spread)
// beside a bare loop of the same timer in the same page with no game, and their ratio; each
// whole shuffle's length, against the same number of ticks on Linux; the CPU the engine's
// processes use during a shuffle, during the bare loop and while idle. Then the hosted page
// (index.html served on 127.0.0.1): the time to the dealt board online and, once its service
// worker is active, with the server gone. Figures only; nothing here passes or fails. WebKit
// composites as in the tests (in software under Xvfb, on the page's own thread).
// Firefox and WebKit give the page a clock of whole milliseconds: their single ticks are coarse,
// and the means over whole shuffles (thousands of ticks) are what to compare.
// Usage: node bench/bench_page.mjs PAGE_FOLDER NPM_FOLDER [SHUFFLES [ENGINE...]]
// IGRA_LINUX_TICK is the game's mean tick on Linux in ms (scripts/bench's shuffle figure on the
// same machine; 1.09 when unset).
import {readdirSync, readFileSync} from 'node:fs';
import {cpus} from 'node:os';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';

import {
  boardShown, checkPage, clickBoard, motion, openPage, record, setPollInterval, sleep, startClick,
} from '../tests/web/board.mjs';
import {engineNames, launchEngine} from '../tests/web/engines.mjs';
import {serve} from '../tests/web/server.mjs';

const [pageFolder, npmFolder, shuffleCount = '3', ...chosen] = process.argv.slice(2);
if (!npmFolder) {
  console.error('Usage: node bench/bench_page.mjs PAGE_FOLDER NPM_FOLDER [SHUFFLES [ENGINE...]]');
  process.exit(2);
}
checkPage(pageFolder);
const shuffles = Number(shuffleCount);
const linuxTick = Number(process.env.IGRA_LINUX_TICK || 1.09);
const url = pathToFileURL(join(resolve(pageFolder), 'igra.html')).href;
// Asked seldom, so that the asking weighs little in the figures.
setPollInterval(200);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : NaN;
};
const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
const f = (value, digits = 2) => value.toFixed(digits);

// CPU seconds used so far by the process `root` and all its descendants, from /proc.
function treeCpu(root) {
  const children = new Map();
  const seconds = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      children.set(parent, [...(children.get(parent) || []), Number(entry)]);
      seconds.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / 100);
    } catch {
      // the process ended meanwhile
    }
  }
  const visit = (pid) => (seconds.get(pid) || 0) +
                         (children.get(pid) || []).reduce((sum, child) => sum + visit(child), 0);
  return visit(root);
}

// The engine's CPU over `work`, as a share of one core.
async function cpuDuring(engine, work) {
  const before = treeCpu(engine.pid);
  const started = Date.now();
  await work();
  const wall = (Date.now() - started) / 1000;
  return (100 * (treeCpu(engine.pid) - before)) / wall;
}

// One shuffle: Start, then the ticks until the board rests. Returns the tick lengths (ms), the
// number of ticks and the shuffle's length from the first tick to the last.
async function shuffle(tab) {
  const before = await motion(tab, 30000, () => clickBoard(tab, ...startClick));
  const after = await record(tab);
  const ticks = after.ticks.slice(before.ticks.length);
  const lengths = ticks.slice(1).map((t, i) => t - ticks[i]);
  const timer = after.kinds.postTask - before.kinds.postTask >
                        after.kinds.setTimeout - before.kinds.setTimeout
                    ? 'postTask'
                    : 'setTimeout';
  return {lengths, length: ticks[ticks.length - 1] - ticks[0], count: ticks.length - 1, timer};
}

// `count` waits of 1 ms in the page with no game, on the timer the game keeps: `postTask`
// (scheduler.postTask with a delay) or `setTimeout` (started from a message event). Returns
// each wait's length and the whole loop's.
async function bareLoop(tab, timer, count) {
  return tab.evaluate(async (timer, count) => {
    const channel = new MessageChannel();
    let resume = null;
    channel.port1.onmessage = () => setTimeout(resume, 1);
    const wait = timer === 'postTask'
                     ? () => new Promise((done) => scheduler.postTask(done, {delay: 1}))
                     : () => new Promise((done) => {
                         resume = done;
                         channel.port2.postMessage(0);
                       });
    const lengths = [];
    const start = performance.now();
    let last = start;
    for (let i = 0; i < count; ++i) {
      await wait();
      const now = performance.now();
      lengths.push(now - last);
      last = now;
    }
    channel.port1.close();
    return {lengths, length: last - start, count};
  }, timer, count);
}

// The hosted page served: the time to the dealt board online, then, once its service worker
// is active, with the server gone (5 navigations each).
async function benchHosted(engine) {
  const server = await serve(pageFolder);
  let tab = null;
  try {
    const first = await openPage(engine, server.url);
    tab = first.tab;
    const online = [];
    for (let i = 0; i < 5; ++i) {
      const started = Date.now();
      await tab.goto(server.url);
      online.push((await boardShown(tab)) - started);
    }
    console.log(`  served index.html, navigation to the dealt board: median ` +
                `${f(median(online), 0)} ms (${online.map((t) => f(t, 0)).join(', ')})`);
    const active = await tab.evaluate(async () => {
      if (!navigator.serviceWorker) {
        return 'no service worker in this engine here';
      }
      const ready = navigator.serviceWorker.ready.then(() => '');
      const late = new Promise((done) => setTimeout(() => done('not active within 10 s'), 10000));
      return Promise.race([ready, late]);
    });
    if (active) {
      console.log(`  offline: not measured (${active})`);
      return;
    }
    await server.close();
    const offline = [];
    for (let i = 0; i < 5; ++i) {
      const started = Date.now();
      await tab.goto(server.url);
      offline.push((await boardShown(tab)) - started);
    }
    console.log(`  the same with the server gone (the service worker's cache): median ` +
                `${f(median(offline), 0)} ms (${offline.map((t) => f(t, 0)).join(', ')})`);
  } finally {
    if (tab) {
      await tab.close();
    }
    await server.close();
  }
}

async function benchEngine(name) {
  const engine = await launchEngine(name, npmFolder);
  try {
    const {tab} = await openPage(engine, url);
    console.log(`\n${engine.version}, igra.html from disk (${cpus().length} cores):`);
    const ticks = [];
    const runs = [];
    const cpu = [];
    for (let i = 0; i < shuffles; ++i) {
      let run;
      cpu.push(await cpuDuring(engine, async () => {
        run = await shuffle(tab);
      }));
      ticks.push(...run.lengths);
      runs.push(run);
      // The guess, so that the next Start starts a new turn.
      await motion(tab, 20000, () => clickBoard(tab, 520, 208));
    }
    const timer = runs[runs.length - 1].timer;
    const count = Math.round(mean(runs.map((run) => run.count)));
    let bare;
    const bareCpu = await cpuDuring(engine, async () => {
      bare = await bareLoop(tab, timer, count);
    });
    const spread = (values) => `median ${f(median(values), 3)} ms, 10 % ` +
                               `${f(quantile(values, 0.1), 3)}, 90 % ` +
                               `${f(quantile(values, 0.9), 3)}, 99 % ` +
                               `${f(quantile(values, 0.99), 3)}, longest ` +
                               `${f(Math.max(...values), 1)} ms`;
    const gameMean = runs.reduce((sum, run) => sum + run.length, 0) /
                     runs.reduce((sum, run) => sum + run.count, 0);
    const bareMean = bare.length / bare.count;
    console.log(`  game's tick (${timer}): mean ${f(gameMean, 3)} ms, ${spread(ticks)}`);
    console.log(`  bare ${timer} loop, ${bare.count} waits, no game: mean ${f(bareMean, 3)} ms, ` +
                `${spread(bare.lengths)}`);
    console.log(`  game's tick / bare wait: ${f(gameMean / bareMean, 2)} (means), ` +
                `${f(median(ticks) / median(bare.lengths), 2)} (medians)`);
    for (const run of runs) {
      const onLinux = run.count * linuxTick;
      console.log(`  shuffle: ${run.count} ticks in ${f(run.length / 1000, 2)} s ` +
                  `(${f(run.length / run.count, 3)} ms a tick), ${f(run.length / onLinux, 2)}x ` +
                  `the ${f(onLinux / 1000, 2)} s on Linux`);
    }
    console.log(`  CPU of the engine's processes during each shuffle: ` +
                `${cpu.map((c) => `${f(c, 0)} %`).join(', ')} of one core; during the bare loop ` +
                `${f(bareCpu, 0)} %`);
    await sleep(2000);
    console.log(`  CPU while idle (5 s, from 2 s after the turn): ${
        f(await cpuDuring(engine, () => sleep(5000)), 1)} %`);
    await tab.close();
    // Opened last: closed windows may leave work behind that would weigh on the shuffles.
    const loads = [];
    for (let i = 0; i < 5; ++i) {
      const opened = await openPage(engine, url);
      loads.push(opened.shownAfter);
      await opened.tab.close();
    }
    console.log(`  navigation to the dealt board: median ${f(median(loads), 0)} ms ` +
                `(${loads.map((t) => f(t, 0)).join(', ')})`);
    await benchHosted(engine);
  } finally {
    await engine.close();
  }
}

for (const name of chosen.length ? chosen : engineNames) {
  await benchEngine(name);
}
console.log(`\n(Linux: ${linuxTick} ms a tick, IGRA_LINUX_TICK)`);
