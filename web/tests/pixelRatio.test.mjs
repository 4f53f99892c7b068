// The drawing buffer's pixel ratio: capped, lowered while frames run slow, back up only after
// long runs of fast frames, and never below one device pixel a CSS pixel.
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');

async function pixelRatioModule() {
  const out = await build({ entryPoints: [join(web, 'src', 'systems', 'pixelRatio.ts')], bundle: true, format: 'esm', write: false });
  return import('data:text/javascript;base64,' + Buffer.from(out.outputFiles[0].contents).toString('base64'));
}

/** Feeds `frames` frames of `ms` each; the ratios it changed to. */
function feed(pixels, frames, ms) {
  const changes = [];
  for (let i = 0; i < frames; i++) if (pixels.frame(typeof ms === 'function' ? ms(i) : ms)) changes.push(pixels.ratio);
  return changes;
}

test('the ratio starts at the device\'s, capped, and slow frames lower it to one at most', async () => {
  const { PixelRatio } = await pixelRatioModule();
  for (const [dpr, start, slowest] of [[3, 2, 1], [2, 2, 1], [1.5, 1.5, 1], [1, 1, 1], [0.75, 0.75, 0.75]]) {
    const pixels = new PixelRatio(dpr, 2);
    assert.equal(pixels.ratio, start, `start at ${dpr}`);
    feed(pixels, 600, 40);
    assert.equal(pixels.ratio, slowest, `slowest at ${dpr}`);
  }
});

test('a stall now and then lowers nothing; a slow window lowers one step', async () => {
  const { PixelRatio } = await pixelRatioModule();
  const pixels = new PixelRatio(3, 2);
  assert.deepEqual(feed(pixels, 600, (i) => (i % 10 === 0 ? 200 : 16)), []);
  // Half the frames slow is not yet slow; two thirds is.
  assert.deepEqual(feed(pixels, 60, (i) => (i % 2 ? 30 : 16)), []);
  assert.deepEqual(feed(pixels, 60, 30), [1.5]);
  // At a few frames a second, two seconds are judged; a stall of seconds alone is not.
  assert.deepEqual(feed(pixels, 10, 250), [1]);
  const stalled = new PixelRatio(3, 2);
  assert.deepEqual(feed(stalled, 5, (i) => (i % 2 ? 16 : 3000)), []);
});

test('fast frames raise the ratio back, later after each drop', async () => {
  const { PixelRatio } = await pixelRatioModule();
  const pixels = new PixelRatio(3, 2);
  feed(pixels, 60, 30);
  assert.equal(pixels.ratio, 1.5);
  // A drop doubles the fast windows needed: 20 of 60 frames.
  assert.deepEqual(feed(pixels, 19 * 60, 16), []);
  assert.deepEqual(feed(pixels, 60, 16), [2]);
  // Then 40; one frame over the fast mark in a window starts the count again.
  feed(pixels, 60, 30);
  assert.equal(pixels.ratio, 1.5);
  assert.deepEqual(feed(pixels, 41 * 60, (i) => (i === 30 * 60 ? 20 : 16)), []);
  // Never above the cap.
  const capped = new PixelRatio(3, 2);
  assert.deepEqual(feed(capped, 6000, 10), []);
});
