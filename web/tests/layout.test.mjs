// The HUD's layout at three viewports, in the states a player meets: every shown, clickable
// widget is the top element at its centre, shown widgets' boxes do not overlap (unless one holds
// the other), no text is clipped, and the tutorial hands show one at a time, stay on screen, under
// open panels and off the money.
// Screenshots of each state land in web/test-results/layout-<viewport>-<state>.png.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { advance, answerConsent, fillStorage, gameUrl, openGame, requireGame, servedBrowser, tap, widgets } from './browser.mjs';

const results = join(dirname(fileURLToPath(import.meta.url)), '..', 'test-results');
mkdirSync(results, { recursive: true });

const VIEWPORTS = [
  { name: 'phone', viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true },
  { name: 'small', viewport: { width: 360, height: 640 }, hasTouch: true, isMobile: true },
  { name: 'desktop', viewport: { width: 1280, height: 800 }, hasTouch: false, isMobile: false },
  // The narrowest phone the page is laid out for.
  { name: 'tiny', viewport: { width: 320, height: 568 }, hasTouch: true, isMobile: true },
];

/** Well into the game: 23 jugglers, all five kick styles (the head-kick hint still to do), floors
 *  and shop unlocked, the bonus full, and too little money for most things, so the rewarded
 *  offers show. */
const PLAYING = {
  record: { floors: { 1: { JuggleTypeCounts: [8, 6, 5, 2, 2], AddJuggleIndex: 60 } }, styleIndex: 5, AddKickStyleIndex: 4,
    FloorIndex: 3, FloorCount: 2, IncomeIndex: 40, MergeIndex: 40, BonusFillAmount: 1, totalMoney: 0 },
  prefs: { PatternBegin: 1, ShopAvailable: 1, TutHand1Done: 1, TutHand2Done: 1, TutHand3Done: 1, SkyscraperAvailable: 1,
    NextFloorAvailable: 1, BuyNewFloor: 1 },
};

/** Runs in the page: what the layout checks need, measured in one go. */
function measure() {
  const stage = document.getElementById('stage').getBoundingClientRect();
  const visible = (e) => {
    if (e.closest('.hidden')) return false;
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden';
  };
  const box = (r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom });
  // A modal screen (a panel of the core, or a service's consent form or ad) takes the page: the
  // checks then look at what it shows.
  const modals = [...document.querySelectorAll('#hud .overlay, #hud [data-service]:not(.banner)')].filter(visible);
  const overlay = modals.sort((a, b) => (Number(getComputedStyle(b).zIndex) || 0) - (Number(getComputedStyle(a).zIndex) || 0))[0] ?? null;
  const inScope = (e) => (overlay ? overlay.contains(e) && e !== overlay : !e.closest('.overlay, [data-service]'));
  const shown = [...document.querySelectorAll('#hud [data-widget], #hud [data-service] button')]
    .filter((e) => visible(e) && !e.classList.contains('hand'));
  const items = shown.filter(inScope).map((e) => {
    const r = e.getBoundingClientRect();
    const cx = r.left + r.width / 2;
    const cy = r.top + r.height / 2;
    const top = document.elementFromPoint(cx, cy);
    return {
      name: e.dataset.widget ?? e.dataset.consent ?? e.dataset.ad ?? e.className, box: box(r), clickable: e instanceof HTMLButtonElement,
      onTop: !!top && (top === e || e.contains(top)), topIs: top ? (top.dataset?.widget ?? top.className ?? top.tagName) : null,
    };
  });
  // Text is clipped when a block holding text needs more room than it has.
  const clipped = [];
  for (const e of document.querySelectorAll('#hud *, [data-service] *')) {
    if (!visible(e)) continue;
    const text = [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim() !== '');
    if (!text) continue;
    let b = e;
    while (b && getComputedStyle(b).display === 'inline') b = b.parentElement;
    if (b.scrollWidth > b.clientWidth + 1 || b.scrollHeight > b.clientHeight + 1) {
      clipped.push(`${e.textContent.trim()} (${b.scrollWidth}x${b.scrollHeight} in ${b.clientWidth}x${b.clientHeight})`);
    }
    const r = e.getBoundingClientRect();
    if (r.left < stage.left - 1 || r.right > stage.right + 1 || r.top < stage.top - 1 || r.bottom > stage.bottom + 1) {
      clipped.push(`${e.textContent.trim()} (${e.className || e.tagName} off the stage)`);
    }
  }
  const hands = [...document.querySelectorAll('#hud .hand')].filter(visible).map((e) => ({
    name: e.dataset.widget, target: e.dataset.target ?? null, box: box(e.getBoundingClientRect()), z: Number(getComputedStyle(e).zIndex) || 0,
  }));
  return {
    stage: box(stage), items, clipped, hands,
    overlay: overlay ? { name: overlay.dataset.widget ?? overlay.dataset.service, z: Number(getComputedStyle(overlay).zIndex) || 0 } : null,
    fontSizes: [...document.querySelectorAll('#hud [data-widget]')].filter(visible)
      .map((e) => parseFloat(getComputedStyle(e).fontSize)),
  };
}

const contains = (a, b) => a.left <= b.left + 0.5 && a.top <= b.top + 0.5 && a.right >= b.right - 0.5 && a.bottom >= b.bottom - 0.5;
const overlaps = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;

/** Asserts the layout rules on the page as it is now, and takes its screenshot. */
async function checkLayout(page, label) {
  if (process.env.LAYOUT_TRACE) console.log(label, Math.round(performance.now()));
  await page.screenshot({ path: join(results, `layout-${label}.png`) });
  const m = await page.evaluate(measure);
  const problems = [];
  for (const it of m.items) if (it.clickable && !it.onTop) problems.push(`${it.name} is under ${it.topIs} at its centre`);
  for (let i = 0; i < m.items.length; i++) {
    for (let j = i + 1; j < m.items.length; j++) {
      const a = m.items[i];
      const b = m.items[j];
      if (overlaps(a.box, b.box) && !contains(a.box, b.box) && !contains(b.box, a.box)) problems.push(`${a.name} and ${b.name} overlap`);
    }
  }
  for (const c of m.clipped) problems.push(`text clipped: ${c}`);
  if (m.hands.length > 1) problems.push(`${m.hands.length} hands at once: ${m.hands.map((h) => h.name).join(', ')}`);
  for (const h of m.hands) {
    if (!contains(m.stage, h.box)) problems.push(`hand ${h.name} is partly off the stage`);
    if (m.overlay && h.z >= m.overlay.z) problems.push(`hand ${h.name} is drawn over ${m.overlay.name}`);
    if (m.overlay) continue;
    // A hand may lie on its own target, but hides no other control.
    for (const it of m.items) {
      if ((!it.clickable && it.name !== 'TotalMoneyText') || it.name === h.target) continue;
      if (overlaps(h.box, it.box) && Math.min(h.box.bottom, it.box.bottom) - Math.max(h.box.top, it.box.top) > 6 &&
          Math.min(h.box.right, it.box.right) - Math.max(h.box.left, it.box.left) > 6) problems.push(`hand ${h.name} covers ${it.name}`);
    }
  }
  assert.deepEqual(problems, [], `${label}:\n  ${problems.join('\n  ')}`);
  return m;
}

/** Waits in game time for `selector` to show. */
function shows(page, selector, seconds = 10, step = 1 / 30) {
  return requireGame(page, `${selector} shows`, (sel) => !!document.querySelector(sel), `${selector}:not(.hidden)`, { seconds, step });
}

/** Waits in game time for `selector` to be gone. */
function goes(page, selector, seconds = 5) {
  return requireGame(page, `${selector} goes`, (sel) => !document.querySelector(sel), `${selector}:not(.hidden)`, { seconds });
}

/** Closes an interstitial that the ad timer put up meanwhile: it would cover what the check
 *  looks at next. */
async function closeAd(page) {
  if (await page.evaluate(() => !!window.tamber.services()?.ad)) await tap(page, '[data-ad="close"]', { closeAds: false });
  await goes(page, '[data-service="ad"]');
}

async function clickWidget(page, name) {
  await shows(page, `[data-widget="${name}"]`);
  await tap(page, `[data-widget="${name}"]`);
}

const served = servedBrowser();

for (const vp of VIEWPORTS) {
  describe(`layout on ${vp.name} (${vp.viewport.width}x${vp.viewport.height})`, () => {
    test('a first start: no banner, no rewarded row', async () => {
      const context = await served.browser.newContext({ viewport: vp.viewport, hasTouch: vp.hasTouch, isMobile: vp.isMobile, deviceScaleFactor: 1 });
      try {
        const g = await openGame(context, gameUrl(served.url, { ads: 'no-fill' }));
        await shows(g.page, '[data-service="consent"]', 20);
        await checkLayout(g.page, `${vp.name}-consent`);
        await answerConsent(g.page);
        await shows(g.page, '#hud .hand');
        await advance(g.page, 0.5);
        const m = await checkLayout(g.page, `${vp.name}-start`);
        assert.ok(m.items.some((i) => i.name === 'ButtonAddJuggle'), 'the add button is shown');
        assert.ok(Math.min(...m.fontSizes) >= 10, `the smallest HUD text is ${Math.min(...m.fontSizes)} px`);
        assert.deepEqual(g.errors, []);
      } finally {
        await context.close();
      }
    });

    test('playing with the banner and the rewarded row, then each panel in turn, the save notice and the offline card', { timeout: 300000 }, async () => {
      const context = await served.browser.newContext({ viewport: vp.viewport, hasTouch: vp.hasTouch, isMobile: vp.isMobile, deviceScaleFactor: 1 });
      try {
        await fillStorage(context);
        const g = await openGame(context, gameUrl(served.url, { seed: PLAYING }));
        const page = g.page;
        page.setDefaultTimeout(15000);
        await answerConsent(page);
        await requireGame(page, 'the banner and 23 jugglers show', () => window.tamber.services().banner && window.tamber.counts().jugglers >= 23);
        await shows(page, '[data-widget="RWIncomeButton"]');
        await shows(page, '[data-widget="TutHandHeadKick"]');
        await advance(page, 0.6);
        await closeAd(page);
        await checkLayout(page, `${vp.name}-playing`);

        // The chosen kick style is the highlighted slot, and the head-kick hand points at "Head".
        const slots = await page.evaluate(() => {
          const w = window.tamber.widgets();
          return [0, 1, 2, 3, 4].map((i) => ({ green: w[`StyleSlot${i}`].color[0] < 0.5, current: document.querySelector(`[data-widget="StyleSlot${i}"]`).classList.contains('current') }));
        });
        for (const s of slots) assert.equal(s.current, s.green, 'the highlighted slot is the one the core tints green');
        const aim = await page.evaluate(() => {
          const e = document.querySelector('[data-widget="TutHandHeadKick"]');
          const hand = e.getBoundingClientRect();
          const head = document.querySelector('[data-widget="StyleSlot1"]').getBoundingClientRect();
          // The finger is at (9, 2.5) of the hand's 24-unit picture, mirrored top to bottom when it points down.
          const [fx, fy] = [9 / 24, e.classList.contains('flip') ? 1 - 2.5 / 24 : 2.5 / 24];
          return { x: hand.left + hand.width * fx, y: hand.top + hand.height * fy, head: { left: head.left, right: head.right, top: head.top, bottom: head.bottom } };
        });
        assert.ok(aim.x >= aim.head.left && aim.x <= aim.head.right && aim.y >= aim.head.top && aim.y <= aim.head.bottom,
          `the head-kick hand's finger (${aim.x}, ${aim.y}) is on the Head slot`);
        // A price out of reach is struck through; "MAX" is no price and is not.
        const upgrades = await page.evaluate(() => [...document.querySelectorAll('[data-band="upgrades"] button')].map((b) => {
          const price = b.querySelector('.price');
          return { text: price.textContent, disabled: b.disabled, struck: getComputedStyle(price).textDecorationLine.includes('line-through') };
        }));
        for (const u of upgrades) assert.equal(u.struck, u.disabled && u.text.startsWith('$'), `upgrade price ${JSON.stringify(u)}`);
        // Tapping the Head slot's centre chooses the style, and plays no ad.
        await tap(page, '[data-widget="StyleSlot1"]');
        await requireGame(page, 'the Head slot is chosen', () => window.tamber.widgets().StyleSlot1.color[0] < 0.5, null, { seconds: 3 });
        assert.equal((await page.evaluate(() => window.tamber.services())).ad, null);

        // Shop: each skin with its name, picture and price, and its rewarded unlock.
        await clickWidget(page, 'ShopButton');
        await shows(page, '.overlay[data-widget="Shop"]', 5);
        await advance(page, 0.4);
        await closeAd(page);
        await checkLayout(page, `${vp.name}-shop`);
        const skins = await page.evaluate(() => [...document.querySelectorAll('.shop .skin')].map((s) => ({
          name: s.querySelector('.name').textContent, picture: !!s.querySelector('.picture svg'), state: s.querySelector('.state').textContent,
          rewarded: !s.querySelector('.rwbutton').classList.contains('hidden'),
        })));
        const all = await widgets(page);
        assert.equal(skins.length, 4);
        for (const s of skins) assert.ok(s.name && s.picture && s.state, `skin ${JSON.stringify(s)} has a name, a picture and a label`);
        assert.deepEqual(skins.map((s) => s.rewarded), ['RWWatermelonButton', 'RWTigerButton', 'RWSmileyButton', 'RWWhellButton'].map((n) => all[n].shown));
        assert.equal(await page.locator('.overlay[data-widget="Shop"] h2').count(), 1, 'one title');
        // With no money, a price for sale reads as out of reach; an owned or equipped skin's label does not.
        const prices = await page.evaluate(() => [...document.querySelectorAll('.shop .skin')].map((s) => ({
          forSale: !s.classList.contains('owned') && !s.classList.contains('equipped'),
          unaffordable: s.querySelector('.skinbuy').disabled,
          struck: getComputedStyle(s.querySelector('.state')).textDecorationLine.includes('line-through'),
        })));
        assert.ok(prices.some((p) => p.forSale && p.unaffordable), JSON.stringify(prices));
        for (const p of prices) assert.equal(p.struck, p.forSale && p.unaffordable, `price shown as out of reach: ${JSON.stringify(p)}`);
        await clickWidget(page, 'ShopExitButton');
        await goes(page, '.overlay[data-widget="Shop"]');

        // Settings: switches with their state, one title, a round close control.
        await clickWidget(page, 'SettingsButton');
        await shows(page, '[data-widget="SoundSwitch"]', 5);
        await advance(page, 0.4);
        await closeAd(page);
        await checkLayout(page, `${vp.name}-settings`);
        assert.equal(await page.locator('[data-widget="SoundSwitch"]').getAttribute('aria-checked'), 'true');
        await tap(page, '[data-widget="SoundSwitch"]');
        await requireGame(page, 'the sound switch turns off', () => document.querySelector('[data-widget="SoundSwitch"]').getAttribute('aria-checked') === 'false', null, { seconds: 3 });
        await advance(page, 0.4);
        await closeAd(page);
        await checkLayout(page, `${vp.name}-settings-off`);
        await tap(page, '[data-widget="SoundSwitch"]');
        await clickWidget(page, 'SettingsCloseButton');
        await goes(page, '[data-widget="SettingsPanel"]');

        // Bonus mode: a large countdown with the ×2 sign, and the money stays in view.
        await requireGame(page, 'the bonus button is usable', () => !document.querySelector('[data-widget="ButBonus"]').disabled);
        await tap(page, '[data-widget="ButBonus"]');
        await shows(page, '[data-widget="BonusTimer"]', 5);
        await advance(page, 0.8);
        await closeAd(page);
        await checkLayout(page, `${vp.name}-bonus`);
        const bonus = await page.evaluate(() => ({
          money: !document.querySelector('[data-widget="TotalMoneyText"]').closest('.hidden'),
          count: parseFloat(getComputedStyle(document.querySelector('.bonustimer .count')).fontSize),
          times: document.querySelector('.bonustimer .times').textContent,
        }));
        assert.ok(bonus.money, 'the money shows in bonus mode');
        assert.ok(bonus.count >= 32, `the countdown is ${bonus.count} px`);
        assert.equal(bonus.times, '×2');

        // Saves that fail: the notice in its own band, pushing nothing under anything.
        await page.evaluate(() => { window.storageFull = true; });
        await advance(page, 0.3);
        await page.locator('[data-notice="unsaved"]').waitFor({ state: 'visible', timeout: 15000 });
        await advance(page, 0.1);
        await closeAd(page);
        await checkLayout(page, `${vp.name}-save-notice`);

        // No connection: the card over everything else.
        await context.setOffline(true);
        // The watchdog looks once a minute: played in the longest frames the page hands on.
        await shows(page, '.overlay[data-widget="NoConnectionPanel"]', 75, 0.1);
        await closeAd(page);
        await checkLayout(page, `${vp.name}-offline`);
        assert.deepEqual(g.errors, []);
      } finally {
        await context.close();
      }
    });
  });
}

describe('home screen', () => {
  test('the manifest opens the game full screen in portrait, with icons of the sizes it lists', async () => {
    const manifestUrl = new URL('manifest.webmanifest', served.url).href;
    const response = await fetch(manifestUrl);
    assert.match(response.headers.get('content-type'), /manifest\+json/);
    const manifest = await response.json();
    assert.equal(manifest.display, 'fullscreen');
    assert.equal(manifest.orientation, 'portrait');
    assert.equal(manifest.name, 'Tamber');
    assert.ok(manifest.icons.some((i) => i.purpose === 'maskable'), 'a maskable icon');
    for (const icon of manifest.icons) {
      const png = Buffer.from(await (await fetch(new URL(icon.src, manifestUrl))).arrayBuffer());
      assert.equal(png.toString('latin1', 1, 4), 'PNG', `${icon.src} is a PNG`);
      const [w, h] = icon.sizes.split('x').map(Number);
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [w, h], `${icon.src} is ${icon.sizes}`);
    }
  });
});
