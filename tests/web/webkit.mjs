// WebKit (WebKitGTK's MiniBrowser) driven over W3C WebDriver by WebKitWebDriver, in an X server
// and a session bus of its own: a small client for the few commands the page's tests use.
// Everything it starts ends with it (stop(), or the exit of this process).
import {spawn} from 'node:child_process';
import {existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

export const webDriver = '/usr/bin/WebKitWebDriver';

// MiniBrowser, wherever this machine's WebKitGTK keeps it (its folder names the architecture and
// the API version); null when there is none.
export function miniBrowser() {
  for (const arch of readdirSync('/usr/lib').filter((name) => name.endsWith('-linux-gnu'))) {
    for (const api of ['webkitgtk-6.0', 'webkit2gtk-4.1', 'webkit2gtk-4.0']) {
      const binary = join('/usr/lib', arch, api, 'MiniBrowser');
      if (existsSync(binary)) {
        return binary;
      }
    }
  }
  return null;
}

// A bus for WebKit alone that starts no services: the desktop's would start a portal that
// mounts a folder of its own and outlives the browser.
const busConfig = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DIR@</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

// A TCP port free on 127.0.0.1 now.
function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => done(port));
    });
  });
}

// The first line `child` writes to standard output, within `ms`.
function firstLine(child, ms, what) {
  return new Promise((done, fail) => {
    let text = '';
    const timer = setTimeout(() => fail(new Error(`${what}: nothing within ${ms / 1000} s`)), ms);
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const end = text.indexOf('\n');
      if (end >= 0) {
        clearTimeout(timer);
        done(text.slice(0, end).trim());
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`${what}: ended with status ${code}`));
    });
  });
}

// Starts Xvfb, the bus and WebKitWebDriver; resolves to a driver whose session() opens
// MiniBrowser. `stop()` ends all three and removes their files. Xvfb has no GPU: WebKit's
// accelerated compositing then draws frames in software on the page's own thread, holding the
// page up to tens of ms at a time, but screenshots need it; without `compositing` frames cost
// the page almost nothing, as on a real screen, and screenshots never come.
export async function startWebKit({compositing = true} = {}) {
  const binary = miniBrowser();
  if (!existsSync(webDriver) || !binary) {
    throw new Error('WebKit is missing (WebKitWebDriver and MiniBrowser): ' +
                    'scripts/install-deps --web installs webkit2gtk-driver.');
  }
  const folder = mkdtempSync(join(tmpdir(), 'igra-webkit-'));
  const children = [];
  const stop = () => {
    for (const child of children.reverse()) {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGKILL');
      }
    }
    children.length = 0;
    rmSync(folder, {recursive: true, force: true});
  };
  process.once('exit', stop);
  const start = (command, args, env) => {
    const child = spawn(command, args, {env, stdio: ['ignore', 'pipe', 'pipe']});
    children.push(child);
    child.stderr.resume();
    return child;
  };
  try {
    const xvfb = start('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten',
                                'tcp', '-noreset'], process.env);
    const display = `:${await firstLine(xvfb, 10000, 'Xvfb')}`;
    writeFileSync(join(folder, 'bus.conf'), busConfig.replace('@DIR@', folder));
    const bus = start('dbus-daemon', ['--nofork', '--print-address=1',
                                      `--config-file=${join(folder, 'bus.conf')}`], process.env);
    const address = await firstLine(bus, 10000, 'the session bus');
    const env = {...process.env, DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: address,
                 NO_AT_BRIDGE: '1', GTK_A11Y: 'none', XDG_RUNTIME_DIR: folder,
                 HOME: folder};
    if (!compositing) {
      env.WEBKIT_DISABLE_COMPOSITING_MODE = '1';
    }
    delete env.WAYLAND_DISPLAY;
    const port = await freePort();
    const driverProcess = start(webDriver, [`--port=${port}`, '--host=127.0.0.1'], env);
    const url = `http://127.0.0.1:${port}`;
    // The driver listens within a moment of starting.
    const end = Date.now() + 10000;
    for (;;) {
      try {
        const answer = await (await fetch(`${url}/status`)).json();
        if (answer.value && answer.value.ready !== false) {
          break;
        }
      } catch {
        // not listening yet
      }
      if (Date.now() > end) {
        throw new Error('WebKitWebDriver did not answer within 10 s');
      }
      await new Promise((done) => setTimeout(done, 100));
    }
    return {
      stop,
      // The driver's process, whose descendants are the browser's.
      pid: driverProcess.pid,
      session: () => openSession(url, binary),
    };
  } catch (error) {
    stop();
    throw error;
  }
}

// Sends one WebDriver command; resolves to its value, or fails with the driver's message.
async function command(url, method, path, body) {
  const answer = await fetch(url + path, {
    method,
    headers: {'Content-Type': 'application/json'},
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(30000),
  });
  const result = await answer.json();
  if (!answer.ok) {
    throw new Error(`WebDriver ${path}: ${(result.value && result.value.message) || answer.status}`);
  }
  return result.value;
}

// A MiniBrowser window; resolves to the few commands the tests use.
async function openSession(url, binary) {
  const created = await command(url, 'POST', '/session', {
    capabilities: {alwaysMatch: {
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': {binary, args: ['--automation']},
    }},
  });
  const base = `/session/${created.sessionId}`;
  const run = (method, path, body) => command(url, method, base + path, body);
  return {
    version: `WebKitGTK ${created.capabilities.browserVersion}`,
    goto: (address) => run('POST', '/url', {url: address}),
    // Runs `fn` in the page with `args` (JSON values); resolves to its value, awaited.
    evaluate: (fn, ...args) => run('POST', '/execute/sync', {
      script: `return (${fn}).apply(null, arguments);`,
      args,
    }),
    // The viewport as a PNG file.
    screenshot: async () => Buffer.from(await run('GET', '/screenshot'), 'base64'),
    cookies: () => run('GET', '/cookie'),
    // Later commands run in the page's frame number `index`, or in the page itself for null.
    frame: (index) => (index === null ? run('POST', '/frame/parent', {})
                                      : run('POST', '/frame', {id: index})),
    setWindowSize: (width, height) => run('POST', '/window/rect', {width, height}),
    // A click of the left button at viewport point (x, y), in CSS pixels.
    click: (x, y) => run('POST', '/actions', {actions: [{
      type: 'pointer',
      id: 'mouse',
      parameters: {pointerType: 'mouse'},
      actions: [
        {type: 'pointerMove', origin: 'viewport', x: Math.floor(x), y: Math.floor(y), duration: 0},
        {type: 'pointerDown', button: 0},
        {type: 'pointerUp', button: 0},
      ],
    }]}),
    close: () => run('DELETE', '').catch(() => {}),
  };
}
