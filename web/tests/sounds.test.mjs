// The page synthesizes the sound effects that scripts/make_sounds.py writes as clips, from the
// same scripts/sounds.json: every clip must come out the same, sample for sample.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const table = JSON.parse(readFileSync(join(root, 'scripts', 'sounds.json'), 'utf8'));

async function synthModule() {
  const out = await build({ entryPoints: [join(root, 'web', 'src', 'systems', 'synth.ts')], bundle: true, format: 'esm', write: false });
  return import('data:text/javascript;base64,' + Buffer.from(out.outputFiles[0].contents).toString('base64'));
}

/** The 16-bit samples of a mono clip as make_sounds.py writes it (a 44-byte header). */
function wavSamples(name) {
  const bytes = readFileSync(join(root, 'assets', 'sounds', `${name}.wav`));
  assert.equal(bytes.readUInt16LE(22), 1, `${name}: mono`);
  assert.equal(bytes.readUInt32LE(24), table.rate, `${name}: rate`);
  return new Int16Array(bytes.buffer.slice(bytes.byteOffset + 44, bytes.byteOffset + bytes.length));
}

test('every effect the page makes matches the committed clip to within rounding', async () => {
  const { synthesize } = await synthModule();
  for (const { name } of table.sounds) {
    const made = synthesize(table, name);
    const clip = wavSamples(name);
    assert.equal(made.length, clip.length, `${name}: length`);
    let worst = 0;
    for (let i = 0; i < clip.length; i++) worst = Math.max(worst, Math.abs(Math.round(made[i] * 32767) - clip[i]));
    // Python rounds halves to even and the two maths libraries may differ in the last bit.
    assert.ok(worst <= 1, `${name}: a sample is ${worst} steps off the clip; run python3 scripts/make_sounds.py or mend synth.ts`);
  }
  assert.equal(synthesize(table, 'NoSuchSound'), null);
});
