// The three browser engines the page is tested in, behind one small interface: Chromium and
// Firefox driven by puppeteer-core (over the DevTools protocol and WebDriver BiDi), WebKit by
// its WebDriver server (webkit.mjs). An engine opens tabs; a tab navigates, runs functions in
// the page, takes screenshots and clicks like a player.
import {existsSync} from 'node:fs';
import {createRequire} from 'node:module';
import {join, resolve} from 'node:path';

import {decodePng, fail, within} from './board.mjs';
import {startWebKit} from './webkit.mjs';

export const engineNames = ['chromium', 'firefox', 'webkit'];
export const chromium = '/usr/lib/chromium/chromium';
export const firefox = '/usr/bin/firefox-esr';

// puppeteer-core from the npm folder the test setup installed it into (ES modules do not read
// NODE_PATH, so it is resolved from there by hand).
function loadPuppeteer(npmFolder) {
  const require = createRequire(join(resolve(npmFolder), 'package.json'));
  try {
    return require('puppeteer-core');
  } catch {
    fail(`puppeteer-core is not installed in ${npmFolder}: the test setup (npm ci) installs it.`);
  }
}

// Chromium for a machine without internet: no background connections, no first-run pages, a
// fresh profile (puppeteer makes one per launch). `extra` adds switches.
function chromiumOptions(extra) {
  return {
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--disable-default-apps', '--disable-extensions', '--mute-audio', ...extra],
  };
}

// A tab of Chromium or Firefox: what it does, as puppeteer's page does it, with every console
// message, page error and request kept in `seen`.
async function puppeteerTab(browser, {width, height, ratio, touch}) {
  const page = await browser.newPage();
  const seen = {console: [], errors: [], requests: []};
  page.on('console', (message) => seen.console.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => seen.errors.push(String(error)));
  page.on('request', (request) => seen.requests.push(request.url()));
  await page.setViewport({width, height, deviceScaleFactor: ratio, hasTouch: touch});
  return {
    page,
    seen,
    goto: (url) => within(30000, 'loading the page', page.goto(url, {waitUntil: 'load'})),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    // The part `box` of the viewport (CSS pixels) as a picture in device pixels, cut here from
    // a screenshot of the whole viewport: Chromium takes a clip by moving the viewport to the
    // clip's corner for a moment, and a click sent soon after can reach a frame from another
    // origin through that move, off by the clip's offset.
    shot: async (box) => {
      const whole = decodePng(Buffer.from(
          await within(10000, 'a screenshot', page.screenshot({type: 'png'}))));
      const scale = whole.width / page.viewport().width;
      const [x, y] = [Math.round(box.x), Math.round(box.y)];
      const width = Math.round(box.width + box.x - x);
      const height = Math.round(box.height + box.y - y);
      return whole.crop(Math.round(x * scale), Math.round(y * scale), Math.round(width * scale),
                        Math.round(height * scale));
    },
    click: (x, y) => page.mouse.click(x, y),
    tap: (x, y) => page.touchscreen.tap(x, y),
    cookies: () => page.cookies(),
    setViewport: (viewport) => page.setViewport(viewport),
    close: () => page.close(),
  };
}

// A MiniBrowser window of WebKit. It reports no console messages or requests; its viewport is
// made `width` x `height` CSS pixels at ratio 1 (what Xvfb gives).
async function webKitTab(driver, {width, height}) {
  const session = await driver.session();
  // The window holds a toolbar above the page: the window is sized until the page's viewport
  // has the size asked for.
  await session.goto('about:blank');
  for (let attempt = 0; attempt < 3; ++attempt) {
    const inner = await session.evaluate(() => [innerWidth, innerHeight]);
    if (inner[0] === width && inner[1] === height) {
      break;
    }
    const outer = await session.evaluate(() => [outerWidth, outerHeight]);
    await session.setWindowSize(outer[0] + width - inner[0], outer[1] + height - inner[1]);
  }
  return {
    session,
    seen: null,
    goto: (url) => within(30000, 'loading the page', session.goto(url)),
    evaluate: (fn, ...args) => session.evaluate(fn, ...args),
    shot: async (box) => decodePng(await within(10000, 'a screenshot', session.screenshot()))
                             .crop(box.x, box.y, box.width, box.height),
    click: (x, y) => session.click(x, y),
    tap: null,
    cookies: async () => session.cookies(),
    setViewport: null,
    close: () => session.close(),
  };
}

// Starts engine `name`; resolves to {name, version, pid (of the process all the engine's others
// descend from), open(options), close()}, where open
// resolves to a new tab with a viewport of `width` x `height` CSS pixels (and, where the engine
// can, `ratio` device pixels per CSS pixel and a touch screen). `switches` are Chromium's
// command-line switches; without `compositing` WebKit takes no screenshots (see startWebKit).
export async function launchEngine(name, npmFolder, {switches = [], compositing = true} = {}) {
  if (name === 'webkit') {
    const driver = await within(30000, 'starting WebKitWebDriver', startWebKit({compositing}));
    let version = '';
    return {
      name,
      pid: driver.pid,
      get version() {
        return version;
      },
      open: async ({width = 800, height = 501} = {}) => {
        const tab = await within(60000, 'opening MiniBrowser', webKitTab(driver, {width, height}));
        version = tab.session.version;
        return tab;
      },
      close: async () => driver.stop(),
    };
  }
  const puppeteer = loadPuppeteer(npmFolder);
  const executable = name === 'firefox' ? firefox : chromium;
  if (!existsSync(executable)) {
    fail(`${name} is missing (${executable}): scripts/install-deps --web installs it.`);
  }
  const options = name === 'firefox'
                      ? {browser: 'firefox', executablePath: firefox, headless: true}
                      : chromiumOptions(switches);
  const browser = await within(60000, `starting ${name}`, puppeteer.launch(options));
  return {
    name,
    pid: browser.process().pid,
    version: (await browser.version()).replace('/', ' '),
    open: ({width = 800, height = 501, ratio = 1, touch = false} = {}) =>
        puppeteerTab(browser, {width, height, ratio, touch}),
    close: () => browser.close(),
  };
}

// The page in the one frame of `tab`'s page, seen as a tab of its own: functions run in the
// frame, and the board helpers' screenshots and clicks, given in the frame's viewport, land
// where the frame shows them.
export async function frameOf(tab) {
  const [left, top] = await tab.evaluate(() => {
    const frame = document.querySelector('iframe');
    const rect = frame.getBoundingClientRect();
    return [rect.left + frame.clientLeft, rect.top + frame.clientTop];
  });
  let evaluate;
  if (tab.page) {
    const frame = tab.page.mainFrame().childFrames()[0];
    if (!frame) {
      throw new Error('the page shows no frame');
    }
    evaluate = (fn, ...args) => frame.evaluate(fn, ...args);
  } else {
    evaluate = async (fn, ...args) => {
      await tab.session.frame(0);
      try {
        return await tab.session.evaluate(fn, ...args);
      } finally {
        await tab.session.frame(null);
      }
    };
  }
  return {
    ...tab,
    evaluate,
    shot: (box) => tab.shot({...box, x: box.x + left, y: box.y + top}),
    click: (x, y) => tab.click(x + left, y + top),
    tap: null,
  };
}
