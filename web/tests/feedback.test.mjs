// What the page does around the game: sounds are made in the page, not fetched, the core's
// information lines stay out of the browser's console (and off the bridge) unless the developer
// console reads them, and that console opens only by a deliberate gesture.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { answerConsent, gameUrl, openGame, servedBrowser } from './browser.mjs';

const served = servedBrowser();

async function fresh(query = {}, setup = async () => {}) {
  const context = await served.browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: false, deviceScaleFactor: 1 });
  await setup(context);
  const console = [];
  context.on('console', (m) => console.push({ type: m.type(), text: m.text() }));
  const g = await openGame(context, gameUrl(served.url, query));
  return { ...g, context, console };
}

describe('sounds', () => {
  test('the game sounds play without a sound file fetched', async () => {
    const g = await fresh();
    try {
      await answerConsent(g.page);
      const add = g.page.locator('[data-widget="ButtonAddJuggle"]');
      await g.page.waitForFunction(() => !document.querySelector('[data-widget="ButtonAddJuggle"]').disabled, null, { timeout: 20000 });
      await add.click();  // plays "AddPop", and is the gesture that lets the page play sound
      await g.page.waitForFunction(() => window.tamber.stats.sounds.includes('AddPop'), null, { timeout: 5000 });
      assert.deepEqual(g.console.filter((m) => m.text.startsWith('audio:')), [], 'every clip the core asked for was made');
      const fetched = g.responses.map((r) => new URL(r.url()).pathname).filter((p) => !/\.(html|js|mjs|wasm|css|png|webmanifest)$|\/$/.test(p));
      assert.deepEqual(fetched, [], 'nothing but the page, its code and its icons was fetched');
    } finally {
      await g.context.close();
    }
  });
});

describe('log lines', () => {
  test('information lines cross only while someone reads them; warnings reach the browser console', async () => {
    const g = await fresh();
    try {
      await answerConsent(g.page);
      await g.page.waitForTimeout(1500);
      const infoLines = () => g.page.evaluate(() => window.tamber.stats.infoLines);
      assert.equal(await infoLines(), 0, 'no information line crossed');
      await g.page.keyboard.press('Backquote');
      // The lines held meanwhile cross when the console opens: it shows the start-up too.
      await g.page.waitForFunction(() => window.tamber.stats.infoLines > 0, null, { timeout: 10000 });
      await g.page.keyboard.press('Backquote');
      await g.page.waitForTimeout(300);
      const count = await infoLines();
      await g.page.waitForTimeout(1500);
      assert.equal(await infoLines(), count, 'closed again, no more cross');
      // Reading the recent lines from outside (as a test does) asks for them again.
      await g.page.evaluate(() => window.tamber.stats.log.length);
      await g.page.waitForFunction((n) => window.tamber.stats.infoLines > n, count, { timeout: 10000 });
      assert.deepEqual(g.console.filter((m) => m.text.startsWith('[core]') && m.type === 'info'), [], 'none reach the browser console');
    } finally {
      await g.context.close();
    }
  });
});

describe('developer console', () => {
  test('opens by ?console, by a key or by a long press on the corner, never by a tap', async () => {
    const byAddress = await fresh({ console: '' });
    try {
      await byAddress.page.waitForSelector('[data-devconsole="panel"]:not(.hidden)', { timeout: 5000 });
    } finally {
      await byAddress.context.close();
    }
    const g = await fresh();
    try {
      await answerConsent(g.page);
      const panel = g.page.locator('[data-devconsole="panel"]');
      const stage = await g.page.locator('#stage').boundingBox();
      const corner = { x: stage.x + stage.width - 6, y: stage.y + 6 };
      // Nothing invisible waits in the corner: what is there is the shop's place or the 3D view.
      const top = await g.page.evaluate(({ x, y }) => {
        const e = document.elementFromPoint(x, y);
        return { id: e.id, opacity: getComputedStyle(e).opacity };
      }, corner);
      assert.notEqual(top.opacity, '0');
      await g.page.mouse.click(corner.x, corner.y);
      await g.page.waitForTimeout(300);
      assert.ok(await panel.evaluate((e) => e.classList.contains('hidden')), 'a tap does not open it');
      await g.page.mouse.move(corner.x, corner.y);
      await g.page.mouse.down();
      await g.page.waitForTimeout(1500);
      await g.page.mouse.up();
      await g.page.waitForSelector('[data-devconsole="panel"]:not(.hidden)', { timeout: 2000 });
      assert.deepEqual(g.errors, []);
    } finally {
      await g.context.close();
    }
  });
});
