// A static file server for the page's tests and benchmark: serves the files of one folder (and
// nothing outside it) on 127.0.0.1 at a free port, each with its content type. It can also play
// the hosts a page meets: one that is gone, one that answers every request with an error page,
// one that takes the connection and never answers, one that sends index.html to its folder's
// address, and one that fails on a single file.
import {createServer} from 'node:http';
import {readFile, stat} from 'node:fs/promises';
import {extname, resolve, sep} from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// How the host answers, by mode: 'files' serves the folder; 'gone' listens no more, as a host
// off the network; 'not-found' and 'unavailable' answer everything with a 404 or a 503 and an
// HTML page (a site moved away, down for maintenance, a captive portal); 'silent' takes every
// connection and never answers (a stalled network); 'pretty' serves the folder, but answers a
// request for an index.html with a 308 to its folder's address, as static hosts' "pretty URL"
// rule does, and marks each file's answer `Vary: *` (an answer that depends on more than its
// address, which a cache may not keep as it came), but for the service worker's own script,
// which Firefox refuses to register when it comes so.
export const hostModes = ['files', 'gone', 'not-found', 'unavailable', 'silent', 'pretty'];
const errorPages = {
  'not-found': [404, 'Not found'],
  'unavailable': [503, 'Down for maintenance'],
};

// Starts serving `folder`, a folder's address serving its index.html; resolves to {url,
// requests, host(mode, failing), close()} once listening, where requests lists every path asked
// for; host(mode) makes the server answer as `mode` (above) from now on, every connection open
// before ended, and `failing` names a file answered with a 500 whatever the mode; close() ends
// every connection at once (a browser's kept-alive ones too), so that the server is gone as if
// the network were.
export async function serve(folder) {
  const root = resolve(folder);
  const requests = [];
  let mode = 'files';
  let failing = null;
  const varies = (path) => mode === 'pretty' && !path.endsWith('/service-worker.js');
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    requests.push(path);
    const answer = (status, text, type = 'text/plain') => {
      response.writeHead(status, {'Content-Type': type, 'Cache-Control': 'no-store'});
      response.end(text);
    };
    const refuse = (status) => answer(status, String(status));
    if (mode === 'silent') {
      return;
    }
    if (mode in errorPages) {
      const [status, title] = errorPages[mode];
      return answer(status, `<!DOCTYPE html><html><head><title>${title}</title></head><body>` +
                                `<h1>${title}</h1></body></html>\n`,
                    'text/html; charset=utf-8');
    }
    if (failing !== null && path.endsWith(`/${failing}`)) {
      return refuse(500);
    }
    if (mode === 'pretty' && path.endsWith('/index.html')) {
      response.writeHead(308, {'Location': path.slice(0, -'index.html'.length),
                               'Cache-Control': 'no-store'});
      return response.end();
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      return refuse(405);
    }
    let file;
    try {
      const asked = path.endsWith('/') ? `${path}index.html` : path;
      file = resolve(root, '.' + decodeURIComponent(asked));
    } catch {
      return refuse(400);
    }
    // Only files inside the folder, of a known type.
    if (!file.startsWith(root + sep) || !(extname(file) in types)) {
      return refuse(404);
    }
    try {
      if (!(await stat(file)).isFile()) {
        return refuse(404);
      }
      const body = await readFile(file);
      response.writeHead(200, {'Content-Type': types[extname(file)], 'Cache-Control': 'no-store',
                               ...(varies(path) ? {'Vary': '*'} : {})});
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      refuse(404);
    }
  });
  const listen = (port) => new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', fail);
      done();
    });
  });
  const stop = () => new Promise((done) => {
    if (!server.listening) {
      done();
      return;
    }
    server.close(() => done());
    server.closeAllConnections();
  });
  await listen(0);
  const {port} = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    requests,
    host: async (newMode, newFailing = null) => {
      if (!hostModes.includes(newMode)) {
        throw new Error(`no host mode "${newMode}"`);
      }
      [mode, failing] = [newMode, newFailing];
      if (mode === 'gone') {
        await stop();
        return;
      }
      server.closeAllConnections();
      if (!server.listening) {
        await listen(port);
      }
    },
    close: stop,
  };
}
