// Builds the page into web/dist: the bundle from src/, index.html, the web app manifest and its
// icons (drawn by icons.mjs), the core's module (build/wasm/bin/tamber_web.mjs + .wasm) and the
// sound clips of assets/sounds.
import { build } from 'esbuild';
import { cpSync, existsSync, mkdirSync, readdirSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { drawIcons } from './icons.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..');
const dist = join(here, 'dist');
const wasmBin = process.env.TAMBER_WASM_DIR ?? join(root, 'build', 'wasm', 'bin');

function soundClips() {
  const folder = join(root, 'assets', 'sounds');
  if (!existsSync(folder)) return [];
  return readdirSync(folder).filter((f) => f.endsWith('.wav')).map((f) => f.slice(0, -4)).sort();
}

function adProfiles() {
  const folder = join(root, 'assets', 'services', 'ads');
  if (!existsSync(folder)) return ['default'];
  return readdirSync(folder).filter((f) => f.endsWith('.json')).map((f) => f.slice(0, -5)).sort();
}

rmSync(dist, { recursive: true, force: true });
mkdirSync(join(dist, 'sounds'), { recursive: true });

await build({
  entryPoints: [join(here, 'src', 'main.ts')],
  bundle: true,
  format: 'esm',
  target: 'es2022',
  minify: true,
  sourcemap: false,
  outfile: join(dist, 'app.js'),
  logLevel: 'warning',
  // The ad network's profiles, for the developer console's switch.
  // The sound clips, loaded at start.
  define: { __AD_PROFILES__: JSON.stringify(adProfiles()), __SOUND_CLIPS__: JSON.stringify(soundClips()) },
});

cpSync(join(here, 'src', 'index.html'), join(dist, 'index.html'));
cpSync(join(here, 'src', 'style.css'), join(dist, 'style.css'));
cpSync(join(here, 'src', 'manifest.webmanifest'), join(dist, 'manifest.webmanifest'));
drawIcons(dist);
for (const file of ['tamber_web.mjs', 'tamber_web.wasm']) {
  const from = join(wasmBin, file);
  if (!existsSync(from)) {
    console.error(`build: ${from} is missing; run \`make wasm\` first`);
    process.exit(1);
  }
  cpSync(from, join(dist, file));
}
const sounds = join(root, 'assets', 'sounds');
if (existsSync(sounds)) {
  for (const file of readdirSync(sounds)) if (file.endsWith('.wav')) cpSync(join(sounds, file), join(dist, 'sounds', file));
}
console.log(`build: web/dist ready`);
