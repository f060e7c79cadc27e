// Prints the browser build's figures in headless Chromium: the tick (median, and its spread)
// during a shuffle and a whole shuffle's length, with scheduler.postTask and with the fallback
// timer other browsers get (postTask hidden from the page); the time from navigation to the
// dealt board; the CPU the page and Chromium's processes use while a shuffle runs and while
// idle. Figures only; nothing here passes or fails.
// Usage: node bench/bench_page.mjs PAGE_FOLDER NPM_FOLDER [SHUFFLES]
import {readdirSync, readFileSync} from 'node:fs';
import {cpus} from 'node:os';
import {resolve} from 'node:path';

import {
  checkTools, clickBoard, launch, loadPuppeteer, motion, openPage, record, setPollInterval, sleep,
  startClick, startServer,
} from '../tests/web/board.mjs';

const [pageFolder, npmFolder, shuffleCount = '3'] = process.argv.slice(2);
if (!npmFolder) {
  console.error('Usage: node bench/bench_page.mjs PAGE_FOLDER NPM_FOLDER [SHUFFLES]');
  process.exit(2);
}
checkTools(pageFolder);
const puppeteer = loadPuppeteer(resolve(npmFolder));
const shuffles = Number(shuffleCount);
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
const f = (value, digits = 2) => value.toFixed(digits);

// CPU seconds used so far by each kind of Chromium process under `root` (the browser itself,
// its renderers, the GPU process, utilities), from /proc.
function processCpu(root) {
  const children = new Map();
  const stats = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      children.set(parent, [...(children.get(parent) || []), Number(entry)]);
      stats.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / 100);
    } catch {
      // the process ended meanwhile
    }
  }
  const totals = {};
  const visit = (pid) => {
    let kind = 'browser';
    try {
      const type = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'latin1'));
      kind = type ? type[1] : 'browser';
    } catch {
      return;
    }
    totals[kind] = (totals[kind] || 0) + (stats.get(pid) || 0);
    for (const child of children.get(pid) || []) {
      visit(child);
    }
  };
  visit(root);
  return totals;
}

// Renderer CPU (DevTools ProcessTime, ThreadTime) and per-process CPU over `work`, as a share
// of one core.
async function cpuDuring(session, browserPid, work) {
  const metric = async () => {
    const {metrics} = await session.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
  };
  const before = await metric();
  const processesBefore = processCpu(browserPid);
  const started = Date.now();
  await work();
  const wall = (Date.now() - started) / 1000;
  const after = await metric();
  const processesAfter = processCpu(browserPid);
  const share = (seconds) => `${f((100 * seconds) / wall, 1)} %`;
  const kinds = Object.keys(processesAfter)
                    .map((k) => `${k} ${share(processesAfter[k] - (processesBefore[k] || 0))}`)
                    .join(', ');
  return `${f(wall, 1)} s: page main thread ${share(after.ThreadTime - before.ThreadTime)}, ` +
         `renderer process ${share(after.ProcessTime - before.ProcessTime)}; by process: ${kinds}`;
}

// One shuffle: Start, then the ticks until the board rests. Returns the tick lengths (ms) and
// the shuffle's length from the first tick to the last.
async function shuffle(page) {
  const before = await motion(page, 30000, () => clickBoard(page, ...startClick));
  const ticks = (await record(page)).ticks.slice(before.ticks.length);
  const lengths = ticks.slice(1).map((t, i) => t - ticks[i]);
  return {lengths, length: ticks[ticks.length - 1] - ticks[0], count: ticks.length};
}

// A fallback timer's tick in the page: the same timestamps, taken in setTimeout callbacks.
function hidePostTask() {
  delete Scheduler.prototype.postTask;
  const setTimer = window.setTimeout;
  window.setTimeout = function(callback, delay, ...rest) {
    return setTimer.call(this, (...args) => {
      if (window.__igraRecord) {
        window.__igraRecord.ticks.push(performance.now());
      }
      return callback(...args);
    }, delay, ...rest);
  };
}

const server = await startServer(pageFolder);
const browser = await launch(puppeteer);
try {
  console.log(`Chromium ${await browser.version()}, ${cpus().length} ` +
              `cores; ${shuffles} shuffles for each timer`);

  const loads = [];
  for (let i = 0; i < 5; ++i) {
    const {page} = await openPage(browser, server);
    loads.push((await record(page)).firstPut);
    await page.close();
  }
  console.log(`navigation to the dealt board: median ${f(median(loads), 0)} ms ` +
              `(${loads.map((t) => f(t, 0)).join(', ')})`);

  for (const [name, before] of [['scheduler.postTask (Chromium, Firefox 142+)', null],
                                ['setTimeout from a message event (Safari)', hidePostTask]]) {
    const {page} = await openPage(browser, server, {before});
    const session = await page.createCDPSession();
    await session.send('Performance.enable');
    const ticks = [];
    const runs = [];
    const cpu = [];
    for (let i = 0; i < shuffles; ++i) {
      let run;
      cpu.push(await cpuDuring(session, browser.process().pid, async () => {
        run = await shuffle(page);
      }));
      ticks.push(...run.lengths);
      runs.push(run);
      // The guess, so that the next Start starts a new turn.
      await motion(page, 20000, () => clickBoard(page, 520, 208));
    }
    console.log(`\n${name}:`);
    console.log(`  tick: median ${f(median(ticks), 3)} ms, 10 % ${f(quantile(ticks, 0.1), 3)}, ` +
                `90 % ${f(quantile(ticks, 0.9), 3)}, 99 % ${f(quantile(ticks, 0.99), 3)}, ` +
                `longest ${f(Math.max(...ticks), 1)} ms`);
    console.log(`  shuffles: ${runs.map((r) => `${r.count} ticks in ${f(r.length / 1000, 2)} s ` +
                                        `(${f(r.length / r.count, 3)} ms a tick)`)
                                  .join('; ')}`);
    console.log(`  CPU during each shuffle:\n    ${cpu.join('\n    ')}`);
    if (!before) {
      await sleep(2000);
      console.log(`  CPU while idle (2 s after the turn): ${
          await cpuDuring(session, browser.process().pid, () => sleep(5000))}`);
    }
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
}

