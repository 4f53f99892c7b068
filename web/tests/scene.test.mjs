// What drawing the scene costs the GPU's command stream: 24 jugglers' players, balls, glows and
// fire trails are drawn as a few instanced meshes, not as a mesh per body part and per ball
// (that was 634 draw calls a frame, then 98 with the players instanced).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { JUGGLERS_24, answerConsent, gameUrl, openGame, servedBrowser } from './browser.mjs';

const served = servedBrowser();

/** Counts the WebGL draw calls the page makes, from before its own code runs. */
function countDraws() {
  window.__draws = 0;
  for (const gl of [WebGLRenderingContext, WebGL2RenderingContext]) {
    for (const name of ['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced']) {
      const draw = gl.prototype[name];
      gl.prototype[name] = function (...args) { window.__draws++; return draw.apply(this, args); };
    }
  }
}

// Drawn in the scene's worker, or on the main thread (where WebGL's own calls are counted too).
for (const draw of ['worker', 'main']) {
  test(`24 jugglers are drawn in a few dozen draw calls, whatever the players and balls number (${draw})`, async () => {
    const context = await served.browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1 });
    await context.addInitScript(countDraws);
    try {
      const { page, errors } = await openGame(context, gameUrl(served.url, { seed: JUGGLERS_24, draw }));
      await answerConsent(page, true, 20);
      await page.waitForFunction(() => window.tamber.counts().jugglers >= 24, null, { timeout: 30000 });
      const at = () => page.evaluate(() => ({ ...window.tamber.drawn(), gl: window.__draws, players: window.tamber.counts().players, balls: window.tamber.counts().balls }));
      const before = await at();
      await page.waitForFunction((f) => window.tamber.drawn().frames >= f + 10, before.frames, { timeout: 60000 });
      const after = await at();
      const frames = after.frames - before.frames;
      const perFrame = (after.calls - before.calls) / frames;
      assert.ok(after.players >= 48, `${after.players} players drawn`);
      assert.ok(after.balls >= 24, `${after.balls} balls drawn`);
      // Money texts (six at most) and the floor's parts still draw one by one.
      assert.ok(perFrame > 0 && perFrame < 60, `${perFrame.toFixed(0)} draw calls a frame for ${after.players} players and ${after.balls} balls`);
      // The page's count is WebGL's own where the page's thread draws; none where a worker does.
      assert.equal(after.gl - before.gl, draw === 'main' ? after.calls - before.calls : 0);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

test('a scene worker that fails hands the drawing to the main thread, on a canvas of its own', async () => {
  const context = await served.browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1 });
  await context.addInitScript(countDraws);
  // Every worker the page starts dies at once.
  await context.addInitScript(() => {
    const Real = window.Worker;
    window.Worker = class extends Real { constructor(_, options) { super('data:text/javascript,throw new Error("gone")', options); } };
  });
  const logged = [];
  context.on('console', (m) => logged.push(m.text()));
  try {
    const { page, errors } = await openGame(context, gameUrl(served.url, { seed: JUGGLERS_24 }));
    await answerConsent(page, true, 20);
    await page.waitForFunction(() => window.tamber.counts().jugglers >= 24 && window.__draws > 0, null, { timeout: 60000 });
    assert.ok(logged.some((t) => t.startsWith('the scene\'s worker failed')), logged.join('\n'));
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('scene');
      return { count: document.querySelectorAll('canvas#scene').length, inStage: c.parentElement.id };
    });
    assert.deepEqual(canvas, { count: 1, inStage: 'stage' });
    const before = await page.evaluate(() => window.tamber.drawn().frames);
    await page.waitForFunction((f) => window.tamber.drawn().frames >= f + 3, before, { timeout: 60000 });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
