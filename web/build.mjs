// Builds the page into web/dist: the bundle from src/, index.html, the web app manifest and its
// icons (drawn by icons.mjs) and the core's module (build/wasm/bin/tamber_web.mjs + .wasm). The
// sounds are synthesized by the page from scripts/sounds.json, so no clip is copied.
// The files a page version loads get their content's hash in their names, so a host can let
// browsers keep them for good; index.html, which names them, is the one file to revalidate.
// Every file a browser may ask for compressed gets brotli and gzip copies beside it (.br, .gz),
// made once here at the highest levels rather than per request.
import { build, transform } from 'esbuild';
import { createHash } from 'node:crypto';
import { cpSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { drawIcons } from './icons.mjs';
import { COMPRESSIBLE } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..');
// TAMBER_DIST_DIR and TAMBER_WASM_DIR build a page elsewhere from another core (to compare builds).
const dist = process.env.TAMBER_DIST_DIR ?? join(here, 'dist');
const wasmBin = process.env.TAMBER_WASM_DIR ?? join(root, 'build', 'wasm', 'bin');

function adProfiles() {
  const folder = join(root, 'assets', 'services', 'ads');
  if (!existsSync(folder)) return ['default'];
  return readdirSync(folder).filter((f) => f.endsWith('.json')).map((f) => f.slice(0, -5)).sort();
}

/** `name.ext` as `name.<hash of bytes>.ext`: 12 hex digits, the form serve.mjs caches for good. */
function hashed(name, bytes) {
  const hash = createHash('sha256').update(bytes).digest('hex').slice(0, 12);
  const dot = name.lastIndexOf('.');
  return `${name.slice(0, dot)}.${hash}${name.slice(dot)}`;
}

/** Writes `bytes` under a hashed name; returns the name. */
function emit(name, bytes) {
  const file = hashed(name, bytes);
  writeFileSync(join(dist, file), bytes);
  return file;
}

function compressAll() {
  for (const file of readdirSync(dist)) {
    if (!COMPRESSIBLE.has(file.slice(file.lastIndexOf('.')))) continue;
    const bytes = readFileSync(join(dist, file));
    writeFileSync(join(dist, file + '.br'), brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    }));
    writeFileSync(join(dist, file + '.gz'), gzipSync(bytes, { level: 9 }));
  }
}

function coreFile(file) {
  const from = join(wasmBin, file);
  if (!existsSync(from)) {
    console.error(`build: ${from} is missing; run \`make wasm\` first`);
    process.exit(1);
  }
  return readFileSync(from);
}

rmSync(dist, { recursive: true, force: true });
mkdirSync(dist, { recursive: true });

// The module finds its wasm by the name it was linked with: point it at the hashed copy.
const wasm = emit('tamber_web.wasm', coreFile('tamber_web.wasm'));
const loader = coreFile('tamber_web.mjs').toString('utf8');
if (!loader.includes('"tamber_web.wasm"')) throw new Error('build: tamber_web.mjs no longer names tamber_web.wasm');
const core = emit('tamber_web.mjs', Buffer.from(loader.replaceAll('"tamber_web.wasm"', JSON.stringify(wasm))));

/** How every script of the page is bundled. */
const SCRIPT = { bundle: true, format: 'esm', target: 'es2022', minify: true, sourcemap: false, write: false, outdir: dist, logLevel: 'warning' };

/** One bundle of `entry` (from src/), minified. */
async function bundle(entry, define = {}) {
  const result = await build({ ...SCRIPT, entryPoints: [join(here, 'src', entry)], define });
  return result.outputFiles[0].contents;
}

// The export dialog's QR encoder is a file of its own, fetched the first time a code is shown.
const qr = emit('qr.js', await bundle('hud/qr.ts'));
/** The name each of the page's split files is served under (before its hash): the page, the
 *  scene's worker, the scene with three.js (fetched by whichever draws it), the small file the
 *  page imports it through when it draws the scene itself, and the code both threads share. */
function splitName(output) {
  const entry = output.entryPoint ?? '';
  if (entry.endsWith('src/main.ts')) return 'app.js';
  if (entry.endsWith('src/sceneWorker.ts')) return 'scene.js';
  if (entry.endsWith('src/World.ts')) return 'world-main.js';
  return Object.keys(output.inputs).some((i) => i.includes('node_modules/three/')) ? 'world.js' : 'shared.js';
}

/** The page's code and the scene's worker, split so that what both import (three.js and the
 *  scene) is one file, fetched once by whichever draws; files are named by their content's hash,
 *  each naming the others it imports by their hashed names. Returns the page's file name. */
async function bundlePage(define) {
  const result = await build({
    ...SCRIPT,
    entryPoints: { app: join(here, 'src', 'main.ts'), scene: join(here, 'src', 'sceneWorker.ts') },
    splitting: true,
    entryNames: '[name]',
    chunkNames: 'chunk-[hash]',
    metafile: true,
    // The worker is named as its own entry's output, renamed below like a chunk.
    define: { ...define, __SCENE_WORKER__: JSON.stringify('./scene.js') },
  });
  const base = (path) => path.slice(path.lastIndexOf('/') + 1);
  const files = new Map(result.outputFiles.map((f) => [base(f.path), f.text]));
  const served = new Map(Object.entries(result.metafile.outputs).map(([path, output]) => [base(path), splitName(output)]));
  if (new Set(served.values()).size !== served.size) throw new Error(`build: the page split into other files than expected: ${[...served.keys()]}`);
  const named = new Map();
  while (named.size < files.size) {
    const before = named.size;
    for (const [name, text] of files) {
      if (named.has(name)) continue;
      const refs = [...files.keys()].filter((other) => other !== name && text.includes(`"./${other}"`));
      if (refs.some((r) => !named.has(r))) continue;
      let out = text;
      for (const r of refs) out = out.replaceAll(`"./${r}"`, JSON.stringify(`./${named.get(r)}`));
      named.set(name, emit(served.get(name), Buffer.from(out)));
    }
    if (named.size === before) throw new Error('build: the page\'s files import each other in a circle');
  }
  return named.get('app.js');
}

const app = await bundlePage({
  // The ad network's profiles, for the developer console's switch.
  __AD_PROFILES__: JSON.stringify(adProfiles()),
  // The sound effects the page synthesizes.
  __SOUNDS__: readFileSync(join(root, 'scripts', 'sounds.json'), 'utf8'),
  // The core's module, fetched while the page starts.
  __CORE_MODULE__: JSON.stringify(core),
  __QR_MODULE__: JSON.stringify(qr),
});
const css = await transform(readFileSync(join(here, 'src', 'style.css'), 'utf8'), { loader: 'css', minify: true });
const style = emit('style.css', Buffer.from(css.code));

/** index.html without its comments and the blanks between tags: no text of the page is kept
 *  in a tag's spacing (its only text sits inside elements). */
function minifyHtml(html) {
  return html.replace(/<!--[\s\S]*?-->/g, '').replace(/>\s+</g, '><').trim();
}

const page = minifyHtml(readFileSync(join(here, 'src', 'index.html'), 'utf8'))
  .replaceAll('{{app}}', app).replaceAll('{{style}}', style).replaceAll('{{core}}', core).replaceAll('{{wasm}}', wasm);
if (page.includes('{{')) throw new Error('build: index.html names a file the build does not make');
writeFileSync(join(dist, 'index.html'), page);
cpSync(join(here, 'src', 'manifest.webmanifest'), join(dist, 'manifest.webmanifest'));
drawIcons(dist);
compressAll();
console.log(`build: web/dist ready`);
