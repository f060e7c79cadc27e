// Writes the hosted page's service worker into the page's folder: the template with the names
// and SHA-256 digests of the files it keeps, and their version (a digest of them all and of the
// template's text), so that a change to any of them, or to the worker alone, gives a new worker
// with a cache of its own. Run at build time with node, after those files:
//   node worker.mjs TEMPLATE FOLDER FILE...   (FILE: names inside FOLDER)
import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync} from 'node:fs';
import {basename, join} from 'node:path';

const [template, folder, ...names] = process.argv.slice(2);
if (names.length === 0) {
  console.error('Usage: node worker.mjs TEMPLATE FOLDER FILE...');
  process.exit(2);
}

const digest = (bytes) => createHash('sha256').update(bytes).digest('base64');
const files = {};
for (const name of [...names].sort()) {
  files[name] = digest(readFileSync(join(folder, name)));
}
const text = readFileSync(template, 'utf8');
const version = createHash('sha256').update(JSON.stringify(files)).update(text).digest('hex')
                    .slice(0, 16);
const worker = text.replace('@FILES@', JSON.stringify(files, null, 2))
                   .replace('@VERSION@', version);
writeFileSync(join(folder, basename(template)), worker);
