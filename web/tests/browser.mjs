// Headless Chromium from the system (Debian's chromium package), driven by playwright-core.
// No browser is ever downloaded: the executable comes from $CHROMIUM or the PATH.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';

export const CHROMIUM_ARGS = [
  '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      const path = execFileSync('which', [name], { encoding: 'utf8' }).trim();
      if (path && existsSync(path)) return path;
    } catch { /* not on the PATH */ }
  }
  throw new Error('no chromium found: install Debian\'s chromium (scripts/deps.sh does) or set CHROMIUM');
}

export function launch() {
  return chromium.launch({ executablePath: chromiumPath(), args: CHROMIUM_ARGS });
}

/** Serves web/dist and opens one browser for a test file's tests, closing both after them;
 *  `ready` runs once both are up, for what the file's tests share. */
export function servedBrowser(ready = async () => {}) {
  const served = { url: '', browser: null, server: null };
  before(async () => {
    ({ server: served.server, url: served.url } = await serve(0));
    served.browser = await launch();
    await ready(served);
  });
  after(async () => {
    await served.browser?.close();
    served.server?.close();
  });
  return served;
}

/** A record with 24 jugglers on the first floor and the patterns begun (test pages only). */
export const JUGGLERS_24 = { record: { floors: { 1: { JuggleTypeCounts: [8, 6, 5, 3, 2] } } }, prefs: { PatternBegin: 1 } };

/** The game's address with a seeded record (see WebBridge::SeedForTest) and other query parameters. */
export function gameUrl(url, { seed, ...params } = {}) {
  const u = new URL(url);
  if (seed) u.searchParams.set('testSeed', JSON.stringify(seed));
  for (const [k, v] of Object.entries(params)) u.searchParams.set(k, v);
  return u.href;
}

/** Plays `seconds` of game time at once through the page's fixed-step hook. */
export function advance(page, seconds, step = 1 / 30) {
  return page.evaluate(([s, d]) => window.tamber.advance(s, d), [seconds, step]);
}

/** Plays game time in slices of `slice` seconds until `predicate(arg)` holds in the page, at
 *  most `seconds` of it; returns the predicate's value (false when it never held). The wait is
 *  counted in game time, so a slow machine takes longer but never times out sooner. */
export function untilGame(page, predicate, arg, { seconds = 30, slice = 0.25, step = 1 / 30 } = {}) {
  return page.evaluate(async ({ source, arg, seconds, slice, step }) => {
    // eslint-disable-next-line no-new-func
    const holds = new Function(`return (${source});`)();
    for (let played = 0; ; played += slice) {
      const value = holds(arg);
      if (value || played >= seconds) {
        // Older pages (the benches compare them) draw on the main thread and have no settled().
        await window.tamber.settled?.();
        return value || false;
      }
      // Settles once the scene has drawn what was played (it may be drawn in a worker).
      await window.tamber.advance(slice, step);
    }
  }, { source: predicate.toString(), arg, seconds, slice, step });
}

/** `untilGame`, failing with `what` when the predicate never held. */
export async function requireGame(page, what, predicate, arg, options) {
  const value = await untilGame(page, predicate, arg, options);
  assert.ok(value, `${what} within ${options?.seconds ?? 30} s of game time`);
  return value;
}

/** Closes a full-screen ad on screen, if any; the game stands still meanwhile. */
async function closeAnyAd(page) {
  if (!(await page.evaluate(() => !!window.tamber.services()?.ad))) return;
  await page.locator('[data-ad="close"]').click();
  await page.evaluate(() => window.tamber.advance(1 / 30));
  await page.waitForSelector('[data-service="ad"]', { state: 'hidden', timeout: 10000 });
}

/** Taps `selector` with the game held still (no game time passes, so no ad can come up between
 *  looking and tapping), closing an ad that is on screen first; the tap reaches the core on the
 *  next frame, which plays at the step set before. */
export async function tap(page, selector, { closeAds = true } = {}) {
  const before = await page.evaluate(() => window.tamber.fixedStep(0));
  try {
    if (closeAds) await closeAnyAd(page);
    await page.locator(selector).click({ timeout: 15000 });
  } finally {
    await page.evaluate((step) => window.tamber.fixedStep(step), before);
  }
}

/** Answers the consent dialog when it shows within `seconds` of game time; true when it did. */
export async function answerConsent(page, accept = true, seconds = 20) {
  const shown = await untilGame(page, () => !!document.querySelector('[data-service="consent"]:not(.hidden)'), null, { seconds });
  if (!shown) return false;
  await tap(page, `[data-consent="${accept ? 'accept' : 'decline'}"]`, { closeAds: false });
  await requireGame(page, 'the consent form goes', () => !document.querySelector('[data-service="consent"]:not(.hidden)'), null, { seconds: 5 });
  return true;
}

/** Opens the game in a phone-sized page; collects page errors and the bytes each response sent.
 *  `assets` (file path under assets/ -> text) stand in for the shipped files the core embeds. */
export async function openGame(context, url, { assets } = {}) {
  const page = await context.newPage();
  if (assets) await page.addInitScript((files) => { window.tamberTestAssets = files; }, assets);
  const errors = [];
  const responses = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('requestfinished', (request) => responses.push(request));
  await page.goto(url);
  await waitForFrames(page);
  return { page, errors, responses };
}

/** Waits for the page's first frames: loading and compiling the core is the one wait counted
 *  in wall time, so it is given long on a busy machine. */
export function waitForFrames(page, frames = 5) {
  return page.waitForFunction((n) => window.tamber?.stats?.frames > n, frames, { timeout: 120000, polling: 100 });
}

/** From when the page sets `window.storageFull`, every write the game starts fails as a full
 *  disk makes it fail (a QuotaExceededError), until the page clears it again. */
export function fillStorage(context) {
  return context.addInitScript(() => {
    const error = Object.getOwnPropertyDescriptor(IDBTransaction.prototype, 'error').get;
    Object.defineProperty(IDBTransaction.prototype, 'error', { get() { return this.quota ?? error.call(this); } });
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (names, mode, options) {
      const t = transaction.call(this, names, mode, options);
      if (mode === 'readwrite' && window.storageFull) {
        t.quota = new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        queueMicrotask(() => { try { t.abort(); } catch { /* already over */ } });
      }
      return t;
    };
  });
}

/** The core's widgets as the HUD holds them. */
export function widgets(page) {
  return page.evaluate(() => window.tamber.widgets());
}

/** The core's widgets; fails, naming them, when any of `names` is not among them. */
export async function requireWidgets(page, ...names) {
  const all = await widgets(page);
  const missing = names.filter((n) => !(n in all));
  assert.deepEqual(missing, [], `the game scene has no widget named ${missing.join(', ')}`);
  return all;
}

/** A copy of a scene file with one widget renamed: its object and every reference path to it. */
export function renameWidget(sceneText, from, to) {
  const rename = (node) => {
    if (Array.isArray(node)) return node.map(rename);
    if (node === null || typeof node !== 'object') return node;
    const out = {};
    for (const [key, value] of Object.entries(node)) {
      if (key === 'name' && value === from) out[key] = to;
      else if (typeof value === 'string' && value.includes('/')) out[key] = value.split('/').map((p) => (p === from ? to : p)).join('/');
      else out[key] = rename(value);
    }
    return out;
  };
  return JSON.stringify(rename(JSON.parse(sceneText)));
}

/** Money shown by the HUD as a number ("1.5k" is 1500). */
export function amount(text) {
  const m = /^\$?\s*([\d.,]+)\s*([kMBT]|Qa|Qi)?/.exec(String(text ?? '').trim());
  if (!m) return NaN;
  const scale = { k: 1e3, M: 1e6, B: 1e9, T: 1e12, Qa: 1e15, Qi: 1e18 }[m[2]] ?? 1;
  return Number(m[1].replace(/,/g, '')) * scale;
}

/** Every store of the database "tamber" as {store: {key: value}}, read in `page`, and its version. */
export function readDatabase(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open('tamber');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      const names = [...db.objectStoreNames];
      const out = { version: db.version, stores: {} };
      if (!names.length) { db.close(); return resolve(out); }
      const t = db.transaction(names, 'readonly');
      for (const name of names) {
        const keys = t.objectStore(name).getAllKeys();
        const values = t.objectStore(name).getAll();
        t.addEventListener('complete', () => {
          out.stores[name] = Object.fromEntries(keys.result.map((k, i) => [k, values.result[i]]));
        });
      }
      t.oncomplete = () => { db.close(); resolve(out); };
      t.onabort = () => reject(t.error);
    };
  }));
}
