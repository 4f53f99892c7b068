// The page's storage in a real (headless) browser: what pause and quit save survives a reload,
// failed saves are shown, a second tab waits its turn, and stored data that is not ours or
// does not verify is never destroyed.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { advance, answerConsent, fillStorage, openGame, readDatabase, requireGame, servedBrowser, waitForFrames } from './browser.mjs';

const served = servedBrowser();
const results = join(dirname(fileURLToPath(import.meta.url)), '..', 'test-results');
mkdirSync(results, { recursive: true });

/** A page of the game's origin that does not start the game (the server's 404 page). */
async function originPage(context) {
  const page = await context.newPage();
  await page.goto(new URL('no-game-here', served.url).href);
  return page;
}

/** Polls `check` (which throws until it holds) for up to `ms`: a busy machine may take its time. */
async function eventually(check, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (Date.now() > end) throw error;
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
  }
}

describe('pause and quit', () => {
  test('the level timer\'s progress saved on pause and quit survives a reload', async () => {
    const context = await served.browser.newContext();
    try {
      const { page, errors } = await openGame(context, served.url);
      // Half-second frames run level 1 (60 s) to 0.6 of the bar, 22 s in, well before its
      // end, which would save by itself; until then only pause and quit store the timer.
      await requireGame(page, 'the level bar passes 0.6', () => window.tamber.widgets().LevelBar?.fill > 0.6, null, { seconds: 55, slice: 0.5, step: 0.5 });
      const before = await page.evaluate(() => {
        const w = window.tamber.widgets();
        return { fill: w.LevelBar.fill, level: w.LevelText.text };
      });
      assert.equal(before.level, 'Level 1');
      await page.reload();
      await waitForFrames(page);
      const restored = await page.evaluate(() => {
        const w = window.tamber.widgets();
        return { fill: w.LevelBar.fill, level: w.LevelText.text };
      });
      assert.equal(restored.level, 'Level 1');
      assert.ok(restored.fill >= before.fill - 0.01, `the bar shows ${restored.fill} after the reload, ${before.fill} before it`);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('stored data that does not verify', () => {
  test('a flipped bit in the stored record is kept aside, with the oldest copies beyond five dropped, before the game saves over it', async () => {
    const context = await served.browser.newContext();
    try {
      const first = await openGame(context, served.url);
      await advance(first.page, 0.3);  // past a few autosaves
      await first.page.waitForTimeout(300);  // and their writes
      await first.page.close();
      const setup = await originPage(context);
      // Five copies from earlier damage, and one bit flipped in the middle of the record's
      // first chunk (its longest value).
      const damaged = await setup.evaluate(() => new Promise((resolve, reject) => {
        const request = indexedDB.open('tamber');
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const db = request.result;
          const t = db.transaction(['kv', 'kept'], 'readwrite');
          const kv = t.objectStore('kv');
          for (let n = 1; n <= 5; n++) t.objectStore('kept').put({ reason: 'earlier' }, `2000-01-01T00:00:0${n}.000Z`);
          const keys = kv.getAllKeys();
          const values = kv.getAll();
          let chunk;
          values.onsuccess = () => {
            let longest = -1;
            values.result.forEach((v, i) => { if (v.k === 1 && v.u && (longest < 0 || v.u.length > values.result[longest].u.length)) longest = i; });
            const value = values.result[longest];
            value.u[value.u.length >> 1] ^= 0x10;
            kv.put(value, keys.result[longest]);
            chunk = { key: keys.result[longest], units: Array.from(value.u) };
          };
          t.oncomplete = () => { db.close(); resolve(chunk); };
          t.onabort = () => reject(t.error);
        };
      }));
      const warnings = [];
      const page = await context.newPage();
      page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
      await page.goto(served.url);
      await waitForFrames(page);
      const units = (value) => Array.from(Object.values(value.u));
      const { stores } = await eventually(async () => {
        const read = await readDatabase(setup);
        assert.notDeepEqual(units(read.stores.kv[damaged.key]), damaged.units, 'the game has saved since');
        return read;
      });
      const names = Object.keys(stores.kept).sort();
      assert.equal(names.length, 5, names.join(', '));
      assert.equal(names[0], '2000-01-01T00:00:02.000Z');
      const copy = stores.kept[names[4]];
      assert.match(names[4], /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
      const at = copy.keys.indexOf(damaged.key);
      assert.ok(at >= 0, 'the copy holds the damaged chunk');
      assert.deepEqual(units(copy.values[at]), damaged.units, 'as it was stored');
      await eventually(() => assert.ok(warnings.some((w) => w.includes(names[4])), warnings.join('\n')));
    } finally {
      await context.close();
    }
  });
});

describe('saving that fails', () => {
  test('a database left at a higher version by another build: the page plays, says progress is not saved, and leaves it as it was', async () => {
    const context = await served.browser.newContext();
    try {
      const setup = await originPage(context);
      await setup.evaluate(() => new Promise((resolve, reject) => {
        const request = indexedDB.open('tamber', 9);
        request.onupgradeneeded = () => request.result.createObjectStore('kv').put({ k: 0, i: 42 }, 'fromTheNewerBuild');
        request.onsuccess = () => { request.result.close(); resolve(); };
        request.onerror = () => reject(request.error);
      }));
      const stored = await readDatabase(setup);
      const { page, errors } = await openGame(context, served.url);
      const notice = page.locator('[data-notice="unsaved"]');
      await notice.waitFor({ state: 'visible', timeout: 15000 });
      assert.equal(await notice.locator('.text').innerText(), 'Progress isn\'t being saved: a newer version of the game holds your saved game');
      // The game goes on (autosaves ten times a second) and still writes nothing.
      const frames = await page.evaluate(() => window.tamber.stats.frames);
      await page.waitForFunction((f) => window.tamber.stats.frames > f + 30, frames, { timeout: 30000 });
      await page.waitForTimeout(500);
      assert.deepEqual(await readDatabase(setup), stored);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  test('a full storage: the notice says so in plain words in a band of its own, the raw error goes to the developer console, and it goes once saves succeed', async () => {
    const context = await served.browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1 });
    try {
      await fillStorage(context);
      await context.addInitScript(() => { window.storageFull = true; });
      const { page, errors } = await openGame(context, served.url);
      const notice = page.locator('[data-notice="unsaved"]');
      await notice.waitFor({ state: 'visible', timeout: 15000 });
      await answerConsent(page);
      await advance(page, 0.5);
      assert.equal(await notice.locator('.text').innerText(), 'Progress isn\'t being saved: the browser\'s storage is full');
      const boxes = await page.evaluate(() => {
        const box = (e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom }; };
        return { notice: box(document.querySelector('[data-notice="unsaved"]')), band: document.querySelector('[data-notice="unsaved"]').closest('[data-band]').dataset.band,
          money: box(document.querySelector('[data-widget="TotalMoneyText"]')), level: box(document.querySelector('[data-band="level"]')) };
      });
      assert.equal(boxes.band, 'notice');
      assert.ok(boxes.notice.top >= boxes.money.bottom && boxes.notice.bottom <= boxes.level.top + 0.5,
        `the notice (${boxes.notice.top}-${boxes.notice.bottom}) lies between the money and the level row`);
      await page.screenshot({ path: join(results, 'save-notice.png') });
      await page.keyboard.press('Backquote');
      await page.waitForFunction(() => document.querySelector('[data-devconsole="panel"] pre').textContent.includes('QuotaExceededError: The quota has been exceeded.'),
        null, { timeout: 10000 });
      await page.keyboard.press('Backquote');
      await page.evaluate(() => { window.storageFull = false; });
      await advance(page, 0.3);
      await notice.waitFor({ state: 'hidden', timeout: 15000 });
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  test('a newer build moving the database on while the page plays: the notice shows and the page stops writing', async () => {
    const context = await served.browser.newContext();
    try {
      const { page, errors } = await openGame(context, served.url);
      const setup = await originPage(context);
      // The game's page closes its connection when asked, so this upgrade goes through.
      await setup.evaluate(() => new Promise((resolve, reject) => {
        const request = indexedDB.open('tamber', 3);
        request.onupgradeneeded = () => request.transaction.objectStore('kv').put({ k: 0, i: 3 }, 'fromTheNewerBuild');
        request.onsuccess = () => { request.result.close(); resolve(); };
        request.onerror = () => reject(request.error);
      }));
      await page.locator('[data-notice="unsaved"]').waitFor({ state: 'visible', timeout: 15000 });
      const stored = await readDatabase(setup);
      await page.waitForTimeout(500);
      assert.deepEqual(await readDatabase(setup), stored);
      assert.equal(stored.stores.kv.fromTheNewerBuild.i, 3);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  test('a database of the first layout is upgraded with its entries kept', async () => {
    const context = await served.browser.newContext();
    try {
      const setup = await originPage(context);
      await setup.evaluate(() => new Promise((resolve, reject) => {
        const request = indexedDB.open('tamber', 1);
        request.onupgradeneeded = () => request.result.createObjectStore('kv').put({ k: 0, i: 7 }, 'fromTheFirstLayout');
        request.onsuccess = () => { request.result.close(); resolve(); };
        request.onerror = () => reject(request.error);
      }));
      const { page, errors } = await openGame(context, served.url);
      await page.waitForTimeout(300);
      const { version, stores } = await readDatabase(setup);
      assert.equal(version, 2);
      assert.deepEqual(stores.kv.fromTheFirstLayout, { k: 0, i: 7 });
      assert.deepEqual(stores.kept, {});
      assert.equal(await page.locator('[data-notice="unsaved"]:not(.hidden)').count(), 0);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('one game per browser', () => {
  // Plain http to a host name other than localhost has no Web Locks: the tabs agree over a
  // broadcast channel instead.
  for (const locks of [true, false]) {
    test(`a second tab shows the other-tab screen and starts only once the first tab has gone (${locks ? 'Web Locks' : 'no Web Locks'})`, async () => {
      const context = await served.browser.newContext();
      if (!locks) {
        await context.addInitScript(() => {
          Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined, configurable: true });
        });
      }
      try {
        const first = await openGame(context, served.url);
        const second = await context.newPage();
        await second.goto(served.url);
        const screen = second.locator('[data-screen="other-tab"]');
        await screen.waitFor({ state: 'visible', timeout: 10000 });
        // Its core never started, so it cannot write.
        await second.waitForTimeout(1000);
        assert.equal(await second.evaluate(() => window.tamber === undefined), true);
        await first.page.close();
        await waitForFrames(second);
        assert.equal(await screen.count(), 0);
      } finally {
        await context.close();
      }
    });
  }
});

describe('consent', () => {
  test('the console\'s consent reset shows the form again, and the new answer holds', async () => {
    const context = await served.browser.newContext();
    try {
      const { page, errors } = await openGame(context, served.url);
      const form = page.locator('[data-service="consent"]:not(.hidden)');
      // The SDK starts the ad network only once the consent flow has ended, form or not.
      const flowEnded = () => requireGame(page, 'the consent flow ends', () => {
        const s = window.tamber.services();
        return s?.adsStarted && s.consentStatus === 'Obtained';
      });
      const restart = async (act) => {
        await Promise.all([page.waitForEvent('load'), act()]);
        await waitForFrames(page);
      };
      assert.ok(await answerConsent(page), 'the first start shows the form');
      await flowEnded();
      await restart(() => page.reload());
      await flowEnded();
      assert.equal(await form.count(), 0, 'the decision is kept');
      // However the console is opened, its button does the reset.
      await restart(() => page.locator('[data-action="reset-consent"]').dispatchEvent('click'));
      assert.ok(await answerConsent(page), 'the form shows again after the reset');
      await flowEnded();
      await restart(() => page.reload());
      await flowEnded();
      assert.equal(await form.count(), 0, 'the new answer holds');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
