// A static file server for the page's tests and benchmark: serves the files of one folder (and
// nothing outside it) on 127.0.0.1 at a free port, each with its content type.
import {createServer} from 'node:http';
import {readFile, stat} from 'node:fs/promises';
import {extname, join, resolve, sep} from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// Starts serving `folder`, a folder's address serving its index.html; resolves to {url,
// requests, close()} once listening, where requests lists every path asked for and close() ends
// every connection at once (a browser's kept-alive ones too), so that the server is gone as if
// the network were.
export async function serve(folder) {
  const root = resolve(folder);
  const requests = [];
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    requests.push(path);
    const refuse = (status) => {
      response.writeHead(status, {'Content-Type': 'text/plain'});
      response.end(String(status));
    };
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
      response.writeHead(200, {'Content-Type': types[extname(file)], 'Cache-Control': 'no-store'});
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      refuse(404);
    }
  });
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(0, '127.0.0.1', done);
  });
  const {port} = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    requests,
    close: () => new Promise((done) => {
      server.close(() => done());
      server.closeAllConnections();
    }),
  };
}
