// Writes the page as one self-contained HTML file: the program (igra.js with igra.wasm as
// base64), its loader, the style and the icon are all inside it, and its Content-Security-Policy
// allows exactly those inline scripts and that style (by their SHA-256 hashes), WebAssembly and
// pictures from data: addresses, and nothing else; the third-party notices are a comment in it.
// Run at build time with node (IGRA_NOTICES=FILE and IGRA_VERSION=VERSION in the environment):
//   node page.mjs TEMPLATE OUTPUT JS WASM LOADER STYLE ICON [TOUCH_ICON_NAME]
// TOUCH_ICON_NAME, when given, makes the hosted page (the single file for disk names nothing
// beside itself): a link to a touch icon of that name beside the page, and the web app manifest
// beside it (manifest.webmanifest), which also tells the loader to register the service worker;
// its policy allows pictures, a worker and a manifest from the page's own origin.
import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync} from 'node:fs';

const [template, output, js, wasm, loader, style, icon, touchIcon] = process.argv.slice(2);
if (!icon) {
  console.error('Usage: node page.mjs TEMPLATE OUTPUT JS WASM LOADER STYLE ICON [TOUCH_ICON_NAME]');
  process.exit(2);
}

const text = (file) => readFileSync(file, 'utf8').trim();
const hash = (content) => `'sha256-${createHash('sha256').update(content, 'utf8').digest('base64')}'`;
// Nothing inside a script or style element may end it early.
const inline = (content, element) => {
  if (content.toLowerCase().includes(`</${element}`)) {
    throw new Error(`the inline ${element} holds "</${element}"`);
  }
  return content;
};

const game = inline(text(js), 'script');
const start = inline(text(loader), 'script');
const css = inline(text(style), 'style');
// The hosted page's part of the head: the touch icon, the manifest, and the word that the page
// runs without the browser's bars once added to a home screen.
const hostedHead = (touchIcon) => [
  `<link rel="apple-touch-icon" sizes="256x256" href="${touchIcon}">`,
  '<link rel="manifest" href="manifest.webmanifest">',
  '<meta name="mobile-web-app-capable" content="yes">',
  '<meta name="apple-mobile-web-app-capable" content="yes">',
  '',
].join('\n');
const policy = [
  "default-src 'none'",
  `script-src ${hash(game)} ${hash(start)} 'wasm-unsafe-eval'`,
  `style-src ${hash(css)}`,
  `img-src data:${touchIcon ? " 'self'" : ''}`,
  ...(touchIcon ? ["worker-src 'self'", "manifest-src 'self'"] : []),
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

// The third-party notices (the file the environment's IGRA_NOTICES names), kept in the page as a
// comment: nothing in them may end the comment early.
if (!process.env.IGRA_NOTICES) {
  throw new Error('IGRA_NOTICES names no file of third-party notices');
}
const notices = text(process.env.IGRA_NOTICES);
if (/-->|<!--|--!>/.test(notices)) {
  throw new Error('the notices hold "-->", "<!--" or "--!>"');
}

// The game's version, which the page states in a meta element.
const version = process.env.IGRA_VERSION ?? '';
if (!/^[0-9]+(\.[0-9]+)+$/.test(version)) {
  throw new Error(`IGRA_VERSION is not a version: "${version}"`);
}

const values = {
  NOTICES: notices,
  VERSION: version,
  POLICY: policy,
  ICON: `data:image/png;base64,${readFileSync(icon).toString('base64')}`,
  HOSTED: touchIcon ? hostedHead(touchIcon) : '',
  STYLE: css,
  PROGRAM: readFileSync(wasm).toString('base64'),
  GAME: game,
  LOADER: start,
};
// One pass, so that no inserted text is searched for placeholders again.
const page = readFileSync(template, 'utf8').replace(/@([A-Z_]+)@/g, (whole, name) => {
  if (!(name in values)) {
    throw new Error(`unknown placeholder ${whole}`);
  }
  return values[name];
});
writeFileSync(output, page);
