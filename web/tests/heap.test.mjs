// What drawing a frame allocates: the scene's own code (the world's draw, less three.js's
// renderer) reuses its objects frame after frame, so 24 jugglers' frames leave the garbage
// collector little to do. Measured with V8's sampling heap profiler, counting the objects
// that died young too, over frames the page draws at its own pace: the figure is bytes per
// frame, whatever the machine's speed.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { JUGGLERS_24, advance, answerConsent, gameUrl, openGame, servedBrowser } from './browser.mjs';

const served = servedBrowser();

/** Frames sampled, after as many drawn to let the JIT settle. */
const FRAMES = 120;
/** Bytes a frame the scene's code may allocate: the per-object garbage it made before (a set,
 *  maps, boxes and tuples per frame, a sprite per money pop) came to about 140 kB a frame, then
 *  array destructuring and for-of over every player's parts, a posed skeleton at rest and
 *  numbers handed one by one to each money text to 22 kB; what remains (about 6.5 kB) is numbers
 *  V8 boxes where they cross a call three.js's setters make. The renderer's own walk (about
 *  10 kB: uniform uploads, the render list's sort) is not counted. */
const SCENE_BYTES = 10 * 1024;

const frames = (page) => page.evaluate(() => window.tamber.stats.frames);
const waitFrames = (page, from, n) => page.waitForFunction(([f, k]) => window.tamber.stats.frames >= f + k, [from, n], { timeout: 240000, polling: 250 });

/** The outermost calls named `name` in `node`'s subtree. */
function calls(node, name, out = []) {
  if (node.callFrame.functionName === name) out.push(node);
  else for (const c of node.children) calls(c, name, out);
  return out;
}
/** Bytes allocated in `node`'s subtree, less the calls `skip` names. */
function bytes(node, skip = () => false) {
  if (skip(node.callFrame.functionName)) return 0;
  return node.selfSize + node.children.reduce((sum, c) => sum + bytes(c, skip), 0);
}
/** Bytes allocated by each function of the subtrees, for the failure message. */
function byFunction(nodes, out = new Map()) {
  for (const node of nodes) {
    const name = node.callFrame.functionName || '(anonymous)';
    if (node.selfSize) out.set(name, (out.get(name) ?? 0) + node.selfSize);
    byFunction(node.children, out);
  }
  return out;
}
const sum = (values) => values.reduce((a, b) => a + b, 0);

test('a frame of 24 jugglers allocates next to nothing in the scene\'s own code', async () => {
  const context = await served.browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1 });
  try {
    // The scene drawn on the main thread, where the profiler sees its code (in the worker the
    // same code runs).
    const { page, errors } = await openGame(context, gameUrl(served.url, { seed: JUGGLERS_24, draw: 'main' }));
    await answerConsent(page, true, 20);
    await page.waitForFunction(() => window.tamber.counts().jugglers >= 24, null, { timeout: 30000 });
    await advance(page, 3);
    await page.evaluate(() => window.tamber.fixedStep(1 / 60));
    await waitFrames(page, await frames(page), FRAMES);
    const cdp = await context.newCDPSession(page);
    await cdp.send('HeapProfiler.enable');
    await cdp.send('HeapProfiler.startSampling', {
      samplingInterval: 256, includeObjectsCollectedByMinorGC: true, includeObjectsCollectedByMajorGC: true,
    });
    const first = await frames(page);
    await waitFrames(page, first, FRAMES);
    const { profile } = await cdp.send('HeapProfiler.stopSampling');
    const n = (await frames(page)) - first;
    const ticks = calls(profile.head, 'tick');
    const draws = ticks.flatMap((t) => calls(t, 'draw'));
    assert.ok(draws.length > 0, 'the profile shows no frame drawn');
    const frame = sum(ticks.map((t) => bytes(t))) / n;
    // The world's draw, without three.js's renderer (its own business).
    const scene = sum(draws.map((d) => bytes(d, (name) => name.includes('render')))) / n;
    const most = [...byFunction(draws)].sort((a, b) => b[1] - a[1]).slice(0, 6).map(([f, b]) => `${f} ${(b / n).toFixed(0)}`).join(', ');
    console.log(`allocated per frame: ${frame.toFixed(0)} B in the frame, ${scene.toFixed(0)} B in the scene's code (${n} frames)`);
    assert.ok(scene < SCENE_BYTES, `the scene's code allocates ${scene.toFixed(0)} B a frame; most in ${most}`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
