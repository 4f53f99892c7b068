// Settings' "Export progress" and "Import progress" in a real (headless) browser: progress
// leaves as a save code, comes back after the site's storage is wiped, a changed code replaces
// nothing, and the same code moves to the native `tamber save import` and back.
// Screenshots land in web/test-results/save-code-*.png, the figures in save-code.json.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { amount, answerConsent, gameUrl, openGame, readDatabase, servedBrowser, widgets } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const results = join(here, '..', 'test-results');
const served = servedBrowser();
/** No ad fills: an interstitial over the page would stand between the test and the dialogs. */
const NO_ADS = { ads: 'no-fill' };
const figures = {};
after(() => writeFileSync(join(results, 'save-code.json'), JSON.stringify(figures, null, 2) + '\n'));

/** Progress a player could have: money, floor 2 of 3 owned, two skins, four jugglers (the level
 *  comes from play). */
const PLAYED = {
  record: { totalMoney: 54321, FloorIndex: 3, FloorCount: 2, skinTiger: true, skinSmiley: true, BallTypeEnum: 2,
    floors: { 1: { JuggleTypeCounts: [3, 1, 0, 0, 0] } } },
  prefs: { PatternBegin: 1 },
};

/** The program of the native build, for the round trip through `tamber save`; null without one. */
function tamberProgram() {
  const candidates = [process.env.TAMBER, join(here, '..', '..', 'build', 'asan', 'bin', 'tamber'),
    join(here, '..', '..', 'build', 'bin', 'tamber')];
  return candidates.find((p) => p && existsSync(p)) ?? null;
}

/** `tamber args...` with the source tree's assets; its standard output. */
function tamber(program, ...args) {
  return execFileSync(program, [...args, '--assets', join(here, '..', '..', 'assets')], {
    encoding: 'utf8', env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' },
  });
}

async function openSettings(page) {
  await page.waitForSelector('[data-widget="SettingsButton"]:not(.hidden)', { timeout: 15000 });
  await page.locator('[data-widget="SettingsButton"]').click();
  await page.waitForSelector('[data-widget="SettingsPanel"]:not(.hidden)', { timeout: 10000 });
}

/** The save code the page exports, read from its Export dialog (left open). */
async function exportCode(page) {
  await openSettings(page);
  await page.locator('[data-progress="open-export"]').click();
  const code = await page.locator('[data-progress="code"]').inputValue();
  assert.match(code, /^TAMBER-[A-Za-z0-9_-]+$/);
  return code;
}

async function closeDialogs(page) {
  for (const dialog of await page.locator('[data-progress-dialog]:not(.hidden) [data-progress="close"]').all()) await dialog.click();
}

/** Pastes `code` into the Import dialog and checks it; the dialog's message. */
async function checkCode(page, code) {
  if (!(await page.locator('[data-progress-dialog="import"]:not(.hidden)').count())) {
    await closeDialogs(page);
    if (!(await page.locator('[data-widget="SettingsPanel"]:not(.hidden)').count())) await openSettings(page);
    await page.locator('[data-progress="open-import"]').click();
  }
  await page.locator('[data-progress="paste"]').fill(code);
  await page.locator('[data-progress="check"]').click();
  return page.locator('[data-progress-dialog="import"] .message').innerText();
}

/** Checks and imports `code`; resolves once the page has started again on the imported progress. */
async function importCode(page, code) {
  const said = await checkCode(page, code);
  assert.match(said, /This code holds/, said);
  await Promise.all([page.waitForEvent('load', { timeout: 30000 }), page.locator('[data-progress="replace"]').click()]);
  await page.waitForFunction(() => window.tamber?.stats?.frames > 5, null, { timeout: 30000 });
  return said;
}

/** The number of stored entries and the names of the copies kept aside. */
async function stored(page) {
  const { stores } = await readDatabase(page);
  return { kv: Object.keys(stores.kv ?? {}).length, kept: Object.keys(stores.kept ?? {}) };
}

/** What the HUD shows of the progress. */
async function shown(page) {
  const w = await widgets(page);
  return { money: amount(w.TotalMoneyText?.text), level: w.LevelText?.text, fill: w.LevelBar?.fill ?? 0 };
}

describe('moving progress', () => {
  test('exported progress survives the site\'s storage being cleared; a changed code replaces nothing', async () => {
    mkdirSync(results, { recursive: true });
    const context = await served.browser.newContext({ viewport: { width: 390, height: 844 } });
    try {
      let { page, errors } = await openGame(context, gameUrl(served.url, { seed: PLAYED, ...NO_ADS }));
      figures.storageOnAFreshProfile = await page.waitForFunction(() => window.tamber.stats.storage, null, { timeout: 15000 })
        .then((h) => h.jsonValue());
      await answerConsent(page);
      // Play: half-second frames earn money and run level 1 (60 s) out and level 2 part of the way.
      await page.evaluate(() => window.tamber.fixedStep(0.5));
      await page.waitForFunction(() => {
        const w = window.tamber.widgets();
        return w.LevelText?.text === 'Level 2' && w.LevelBar?.fill > 0.2;
      }, null, { timeout: 90000 });
      await page.evaluate(() => window.tamber.fixedStep(null));
      const played = await shown(page);
      const code = await exportCode(page);
      figures.codeCharacters = code.length;
      // The QR encoder is fetched when the dialog first opens: its drawing comes a moment later.
      figures.qrModules = Number(await page.locator('[data-progress="qr"][data-modules]').getAttribute('data-modules'));
      await page.screenshot({ path: join(results, 'save-code-export.png') });
      await closeDialogs(page);
      await page.close();

      // The site's storage wiped, as a privacy cleaner or a storage-pressure eviction does.
      const wiper = await context.newPage();
      await wiper.goto(new URL('no-game-here', served.url).href);
      const cdp = await context.newCDPSession(wiper);
      await cdp.send('Storage.clearDataForOrigin', { origin: new URL(served.url).origin, storageTypes: 'all' });
      assert.equal((await stored(wiper)).kv, 0);
      await wiper.close();

      ({ page, errors } = await openGame(context, gameUrl(served.url, NO_ADS)));
      await answerConsent(page);
      const fresh = await shown(page);
      assert.equal(fresh.level, 'Level 1');
      assert.ok(fresh.money < played.money, `a new game shows ${fresh.money}`);

      // One character changed: refused with the reason, and nothing replaced.
      const middle = code.length >> 1;
      const changed = code.slice(0, middle) + (code[middle] === 'A' ? 'B' : 'A') + code.slice(middle + 1);
      const before = await stored(page);
      const refused = await checkCode(page, changed);
      assert.match(refused, /checksum does not match/);
      assert.equal(await page.locator('[data-progress="replace"]').isVisible(), false);
      await page.screenshot({ path: join(results, 'save-code-refused.png') });
      await page.evaluate(() => window.tamber.fixedStep(0.1));
      await page.waitForFunction(() => window.tamber.stats.frames > 60, null, { timeout: 30000 });
      assert.equal((await stored(page)).kept.length, 0);
      assert.equal(before.kept.length, 0);

      const said = await checkCode(page, code);
      assert.match(said, /floor 2 of 3 owned/);
      assert.match(said, /skins: Tiger, Smiley/);
      assert.match(said, /level 2/);
      await page.screenshot({ path: join(results, 'save-code-import.png') });
      await importCode(page, code);
      await answerConsent(page, true, 3);
      const back = await shown(page);
      assert.equal(back.level, played.level);
      assert.ok(back.money >= played.money * 0.99, `${back.money} shown after the import, ${played.money} before the export`);
      assert.ok(back.fill >= played.fill - 0.05, `the level bar shows ${back.fill}, ${played.fill} before`);
      // The new game it replaced is kept aside; the code of what is stored now holds the same.
      assert.equal((await stored(page)).kept.length, 1, 'the replaced progress is kept');
      const again = await exportCode(page);
      const holds = await checkCode(page, again);
      assert.match(holds, /floor 2 of 3 owned\nskins: Tiger, Smiley\nlevel 2/);
      assert.deepEqual(errors, []);

      // Undone: the new game the import replaced is put back, and the imported progress kept.
      await page.locator('[data-progress="open-put-back"]').click();
      assert.match(await page.locator('[data-progress-dialog="import"] .message').innerText(), /replaced by an imported save code/);
      await Promise.all([page.waitForEvent('load', { timeout: 30000 }), page.locator('[data-progress="put-back"]').click()]);
      await page.waitForFunction(() => window.tamber?.stats?.frames > 5, null, { timeout: 30000 });
      await answerConsent(page, true, 3);
      const undone = await shown(page);
      assert.equal(undone.level, 'Level 1');
      assert.ok(undone.money < played.money, `${undone.money} shown after putting the new game back`);
      assert.equal((await stored(page)).kept.length, 1, 'the imported progress is kept in its turn');
    } finally {
      await context.close();
    }
  });

  test('the code moves from the page to `tamber save import` and back', { skip: !tamberProgram() && 'no native build' }, async () => {
    const program = tamberProgram();
    const folder = mkdtempSync(join(tmpdir(), 'tamber-save-code-'));
    const context = await served.browser.newContext();
    try {
      let { page } = await openGame(context, gameUrl(served.url, { seed: PLAYED, ...NO_ADS }));
      await answerConsent(page);
      const fromPage = await exportCode(page);
      await page.close();

      // Native: import, verify, play a minute on it, export.
      const data = join(folder, 'data');
      assert.match(tamber(program, 'save', 'import', fromPage, '--data', data), /imported: money \d+, floor 2 of 3 owned, skins: Tiger, Smiley, level 1/);
      assert.match(tamber(program, 'save', 'verify', '--data', data), /^record ok: /);
      tamber(program, 'run', '--data', data, '--seconds', '60', '--bot', 'tapper');
      const file = join(folder, 'save.txt');
      writeFileSync(file, tamber(program, 'save', 'export', '--code', '--data', data));

      // Back in the page, from the file; then out again and verified natively once more.
      ({ page } = await openGame(await context.browser().newContext(), gameUrl(served.url, NO_ADS)));
      await answerConsent(page);
      await openSettings(page);
      await page.locator('[data-progress="open-import"]').click();
      await page.locator('[data-progress="file"]').setInputFiles(file);
      await page.waitForFunction(() => /This code holds/.test(document.querySelector('[data-progress-dialog="import"] .message')?.textContent ?? ''));
      await Promise.all([page.waitForEvent('load', { timeout: 30000 }), page.locator('[data-progress="replace"]').click()]);
      await page.waitForFunction(() => window.tamber?.stats?.frames > 5, null, { timeout: 30000 });
      await answerConsent(page, true, 3);
      assert.ok((await shown(page)).money >= 54321);
      const fromPageAgain = await exportCode(page);
      await page.context().close();
      const second = join(folder, 'second');
      tamber(program, 'save', 'import', fromPageAgain, '--data', second);
      assert.match(tamber(program, 'save', 'verify', '--data', second), /^record ok: /);
      assert.equal(tamber(program, 'save', 'export', '--code', '--data', second).trim(), fromPageAgain);
      figures.roundTrip = 'page -> tamber save import -> verify ok -> run 60 s -> export --code -> page import -> page export -> tamber save import -> verify ok';
    } finally {
      await context.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
