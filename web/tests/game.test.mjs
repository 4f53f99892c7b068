// The game in a real (headless) browser against the served build in web/dist.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import {
  amount, answerConsent, gameUrl, JUGGLERS_24, openGame, renameWidget, requireWidgets, servedBrowser, widgets,
} from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const results = join(here, '..', 'test-results');
mkdirSync(results, { recursive: true });
/** The whole page, compressed, must stay a quick download on a phone. */
const MAX_PAGE_BYTES = 1.5 * 1024 * 1024;
/** The core's share of a frame with 24 jugglers: 5 % of a 60 FPS frame is the goal, reported
 *  against; a shared machine's timings are too random to hold a run to it. */
const CORE_GOAL_MS = 0.83;
/** What the check holds the core to: half a 60 FPS frame, ten times the goal, which only a real
 *  fault (work growing with the frame count, a per-frame allocation storm) gets past. */
const CORE_BOUND_MS = 1000 / 60 / 2;

let context;
let game;
const served = servedBrowser(async ({ browser, url }) => {
  context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, hasTouch: false });
  game = await openGame(context, url);
});

/** A fresh context (its own storage) with the game open at `query`'s address. */
async function freshGame(query = {}, options = {}) {
  const ctx = await served.browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, hasTouch: false });
  const g = await openGame(ctx, gameUrl(served.url, query), options);
  return { ...g, context: ctx };
}

async function services(page) {
  return page.evaluate(() => window.tamber.services());
}

describe('first start', () => {
  test('the consent dialog answers the consent service', async () => {
    assert.ok((await services(game.page))?.hasConsent, 'this build installs no consent service');
    assert.ok(await answerConsent(game.page, true, 8000), 'the SDK asked for no consent form');
    await game.page.waitForFunction(() => window.tamber.services().consentStatus === 'Obtained', null, { timeout: 5000 });
  });

  test('shows one juggler and the tap hint, with no page error', async () => {
    await game.page.waitForFunction(() => window.tamber.counts().jugglers > 0, null, { timeout: 15000 });
    const counts = await game.page.evaluate(() => window.tamber.counts());
    assert.equal(counts.jugglers, 1);
    assert.equal(counts.players, 2, 'a juggler is a pair of players');
    assert.equal(counts.balls, 1);
    assert.deepEqual(game.errors, []);
    await requireWidgets(game.page, 'TapHand');
    await game.page.waitForSelector('[data-widget="TapHand"]:not(.hidden)', { timeout: 10000 });
    await game.page.screenshot({ path: join(results, 'main-screen.png') });
  });

  test('the page is a small download and draws jugglers (first frame and core share reported)', async () => {
    let bytes = 0;
    for (const request of game.responses) {
      const sizes = await request.sizes().catch(() => null);
      if (sizes) bytes += sizes.responseBodySize + sizes.responseHeadersSize;
    }
    await game.page.waitForTimeout(2000);  // a settled frame time, past start-up
    const stats = await game.page.evaluate(() => window.tamber.stats);
    const figures = {
      pageBytesCompressed: bytes,
      firstFrameWithJugglersMs: Math.round(stats.firstJugglerMs),
      stepMsPerFrame: Number(stats.stepMs.toFixed(3)),
      frameMs: Number(stats.frameMs.toFixed(3)),
      coreShareOfFrame: Number((stats.stepMs / Math.max(1e-6, stats.frameMs)).toFixed(3)),
    };
    writeFileSync(join(results, 'metrics.json'), JSON.stringify(figures, null, 2) + '\n');
    console.log(`page download (compressed): ${(bytes / 1024).toFixed(1)} KiB`);
    console.log(`navigation to first frame with jugglers: ${figures.firstFrameWithJugglersMs} ms`);
    console.log(`core step per frame: ${figures.stepMsPerFrame} ms of ${figures.frameMs} ms (${(figures.coreShareOfFrame * 100).toFixed(1)} %)`);
    assert.ok(bytes > 0 && bytes < MAX_PAGE_BYTES, `the page is ${bytes} bytes compressed`);
    assert.ok(stats.firstJugglerMs > 0);
  });
});

describe('the view contract', () => {
  test('the core reports every widget the page draws', async () => {
    assert.deepEqual(await game.page.evaluate(() => window.tamber.missingWidgets()), []);
  });

  test('a widget renamed in a copy of the scene fails the test that needs it, by name', async () => {
    const scene = readFileSync(join(here, '..', '..', 'assets', 'scenes', 'Game.json'), 'utf8');
    const g = await freshGame({}, { assets: { 'scenes/Game.json': renameWidget(scene, 'ShopButton', 'ShopOpener') } });
    try {
      assert.ok('ShopOpener' in (await widgets(g.page)), 'the core plays the renamed copy');
      assert.deepEqual(await g.page.evaluate(() => window.tamber.missingWidgets()), ['ShopButton']);
      await assert.rejects(requireWidgets(g.page, 'TotalMoneyText', 'ShopButton'), (e) =>
        e instanceof assert.AssertionError && e.message.includes('no widget named ShopButton') && !e.message.includes('TotalMoneyText'));
    } finally {
      await g.context.close();
    }
  });

  test('what the world draws is what the core says each object is', async () => {
    await game.page.waitForFunction(() => window.tamber.counts().jugglers > 0, null, { timeout: 15000 });
    const kinds = await game.page.evaluate(() => window.tamber.kinds());
    // A juggler is drawn as two players and the ball of its level, with the ball's fire trail.
    for (const [kind, count] of [['Juggler', 1], ['Player', 2], ['Ball', 1], ['FireTrail', 1], ['Outfit', 2]]) {
      assert.equal(kinds[kind], count, `${kind} objects: ${JSON.stringify(kinds)}`);
    }
    assert.ok(kinds.Floor >= 1 && kinds.Camera >= 1, JSON.stringify(kinds));
    assert.equal(kinds.None, undefined, 'objects of no kind are not sent');
  });
});

describe('with 24 jugglers', () => {
  test('the core takes under half of a 60 FPS frame (figures reported)', { timeout: 360000 }, async (t) => {
    const g = await freshGame({ seed: JUGGLERS_24 });
    try {
      await g.page.waitForFunction(() => window.tamber.counts().jugglers >= 24, null, { timeout: 20000 });
      await g.page.waitForTimeout(3000);  // settled frames
      // At the display's pace: a headless, software-rendered browser draws 8–15 frames a second,
      // so each of these frames steps up to a tenth of a second of play (and nearly every one saves).
      const paced = await g.page.evaluate(() => window.tamber.medians());
      // 60 FPS frames: every frame steps 1/60 s, as on a phone at full speed. The mean counts the
      // frames that save (ten a second) at their share; a median would leave them out.
      await g.page.evaluate(() => window.tamber.fixedStep(1 / 60));
      // A machine shared with other builds may draw only a few frames a second: give it time.
      await g.page.waitForFunction(() => window.tamber.means().frames >= 240, null, { timeout: 240000, polling: 250 });
      const mean = await g.page.evaluate(() => window.tamber.means());
      const median = await g.page.evaluate(() => window.tamber.medians());
      await g.page.evaluate(() => window.tamber.fixedStep(null));
      const stats = await g.page.evaluate(() => window.tamber.stats);
      const ms = (v) => Number(v.toFixed(3));
      const figures = {
        jugglers: (await g.page.evaluate(() => window.tamber.counts())).jugglers,
        objects: stats.objects,
        frames: mean.frames,
        coreStepMs: ms(mean.step),
        gameFrameMs: ms(mean.core),
        viewWriteMs: ms(mean.view),
        bridgeMs: ms(mean.step - mean.core - mean.view),
        medianCoreStepMs: ms(median.step),
        shareOf60FpsFrame: Number((mean.step / (1000 / 60)).toFixed(3)),
        pacedCoreStepMs: ms(paced.step),
        pacedFrameMs: ms(paced.frame),
      };
      writeFileSync(join(results, 'metrics-24-jugglers.json'), JSON.stringify(figures, null, 2) + '\n');
      console.log(`24 jugglers: core ${figures.coreStepMs} ms per 60 FPS frame (game ${figures.gameFrameMs} ms, view ${figures.viewWriteMs} ms, ` +
        `median ${figures.medianCoreStepMs} ms), ${(figures.shareOf60FpsFrame * 100).toFixed(1)} % of the frame; goal ${CORE_GOAL_MS} ms. ` +
        `At the display's pace: ${figures.pacedCoreStepMs} ms per ${figures.pacedFrameMs} ms frame`);
      // The goal is reported, not checked: timings of a shared machine are random. The figures
      // are kept in test-results for comparison across runs.
      if (figures.coreStepMs > CORE_GOAL_MS) t.diagnostic(`the core's share (${figures.coreStepMs} ms) is past the ${CORE_GOAL_MS} ms goal`);
      assert.ok(figures.coreStepMs < CORE_BOUND_MS, `the core takes ${figures.coreStepMs} ms of a 60 FPS frame`);
      assert.deepEqual(g.errors, []);
    } finally {
      await g.context.close();
    }
  });

  test('screenshots: main screen, shop and bonus mode', async () => {
    const g = await freshGame({ seed: { ...JUGGLERS_24, record: { ...JUGGLERS_24.record, BonusFillAmount: 1 }, prefs: { PatternBegin: 1, ShopAvailable: 1 } } });
    try {
      await g.page.waitForFunction(() => window.tamber.counts().jugglers >= 24, null, { timeout: 20000 });
      // A fresh start always asks; on a busy machine the form can come late and cover the shop button.
      await answerConsent(g.page, true, 20000);
      await g.page.waitForTimeout(1000);
      await g.page.screenshot({ path: join(results, 'main-screen-24-jugglers.png') });
      await requireWidgets(g.page, 'ShopButton', 'ShopExitButton', 'ButBonus', 'BonusTimer');
      await g.page.waitForSelector('[data-widget="ShopButton"]:not(.hidden)', { timeout: 10000 });
      await g.page.locator('[data-widget="ShopButton"]').click();
      await g.page.waitForSelector('.overlay[data-widget="Shop"]:not(.hidden)', { timeout: 5000 });
      await g.page.waitForTimeout(300);
      await g.page.screenshot({ path: join(results, 'shop.png') });
      // Closed by its own exit button, so the bonus button is reachable.
      await g.page.locator('.overlay[data-widget="Shop"] [data-widget="ShopExitButton"]').click();
      await g.page.waitForFunction(() => !document.querySelector('[data-widget="ButBonus"]')?.disabled &&
        !document.querySelector('[data-widget="ButBonus"]')?.classList.contains('hidden'), null, { timeout: 10000 });
      await g.page.locator('[data-widget="ButBonus"]').click({ force: true });
      await g.page.waitForFunction(() => window.tamber.widgets().BonusTimer?.shown, null, { timeout: 5000 });
      await g.page.waitForTimeout(500);
      await g.page.screenshot({ path: join(results, 'bonus-mode.png') });
      assert.deepEqual(g.errors, []);
    } finally {
      await g.context.close();
    }
  });
});

describe('services', () => {
  test('going offline shows the no-connection panel, then the closed screen', { timeout: 320000 }, async () => {
    const g = await freshGame();
    try {
      await requireWidgets(g.page, 'NoConnectionPanel');
      await g.context.setOffline(true);
      await g.page.waitForFunction(() => !window.tamber.services().reachable, null, { timeout: 5000 });
      // The watchdog looks once a minute of game time, which a slow machine's long frames stretch.
      await g.page.waitForFunction(() => window.tamber.widgets().NoConnectionPanel?.shown, null, { timeout: 170000 });
      await g.page.waitForSelector('.overlay[data-widget="NoConnectionPanel"]:not(.hidden)', { timeout: 2000 });
      // The consent form, never answered here, is up too: the panel that stops play is above it.
      const stack = await g.page.evaluate(() => {
        const r = document.querySelector('.overlay[data-widget="NoConnectionPanel"] .card').getBoundingClientRect();
        const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return { consent: !!document.querySelector('[data-service="consent"]:not(.hidden)'), top: !!top?.closest('[data-widget="NoConnectionPanel"]') };
      });
      assert.deepEqual(stack, { consent: true, top: true });
      await g.page.screenshot({ path: join(results, 'no-connection.png') });
      // Still offline after the grace period: the app closes, and the page says so.
      await g.page.waitForSelector('[data-service="closed"]:not(.hidden)', { timeout: 120000 });
      const stepsAtClose = await g.page.evaluate(() => window.tamber.stats.frames);
      await g.page.waitForTimeout(500);
      assert.equal(await g.page.evaluate(() => window.tamber.stats.frames), stepsAtClose, 'the core still runs after closing');
      await g.page.screenshot({ path: join(results, 'closed.png') });
    } finally {
      await g.context.close();
    }
  });

  test('a rewarded button plays the ad overlay and grants the reward', { timeout: 120000 }, async () => {
    // Past the first merge, with money for nothing: the reward is the only way the roster grows.
    const g = await freshGame({ seed: { record: { floors: { 1: { JuggleTypeCounts: [2, 1], AddJuggleIndex: 60 } } }, prefs: { PatternBegin: 1, TutHand2Done: 1 } } });
    try {
      assert.ok((await services(g.page))?.hasAds, 'this build installs no ad mediation');
      await answerConsent(g.page, true, 8000);
      await requireWidgets(g.page, 'RWAddJuggleButton', 'IncomeText', 'TotalMoneyText');
      const offer = 'RWAddJuggleButton';
      const button = g.page.locator(`[data-widget="${offer}"]`);
      await g.page.waitForFunction((n) => {
        const b = document.querySelector(`[data-widget="${n}"]`);
        return b && !b.classList.contains('hidden') && !b.disabled;
      }, offer, { timeout: 30000 }).catch(() => assert.fail(`${offer} never became usable (is the SDK loading rewarded ads?)`));
      const before = await g.page.evaluate(() => ({ counts: window.tamber.counts(), widgets: window.tamber.widgets() }));
      // The offer shows before an ad has loaded; like a player, tap again until one plays.
      let shown = false;
      for (let attempt = 0; attempt < 20 && !shown; attempt++) {
        await button.click();
        shown = await g.page.waitForSelector('[data-service="ad"][data-format="rewarded"]:not(.hidden)', { timeout: 1500 })
          .then(() => true, () => false);
      }
      assert.ok(shown, 'no rewarded ad played after 20 taps on the offer');
      await g.page.screenshot({ path: join(results, 'rewarded-ad.png') });
      // It plays to its end, then rewards.
      await g.page.waitForSelector('[data-service="ad"]', { state: 'hidden', timeout: 40000 });
      const svc = await services(g.page);
      assert.equal(svc.shows.rewarded, 1);
      await g.page.waitForFunction((b) => {
        const c = window.tamber.counts();
        const w = window.tamber.widgets();
        return c.jugglers !== b.counts.jugglers || w.IncomeText?.text !== b.widgets.IncomeText?.text ||
          w.TotalMoneyText?.text !== b.widgets.TotalMoneyText?.text;
      }, before, { timeout: 5000 });
    } finally {
      await g.context.close();
    }
  });

  test('the settings switches persist across a reload', async () => {
    const g = await freshGame();
    try {
      await answerConsent(g.page, true, 8000);
      await requireWidgets(g.page, 'SettingsButton');
      const open = async () => {
        await g.page.waitForSelector('[data-widget="SettingsButton"]:not(.hidden)', { timeout: 10000 });
        await g.page.locator('[data-widget="SettingsButton"]').click();
        await g.page.waitForSelector('[data-widget="SoundSwitch"]:not(.hidden)', { timeout: 5000 });
      };
      const state = () => g.page.evaluate(() => {
        const w = window.tamber.widgets();
        return { sound: !!w.SoundDeactive?.active, vibration: !!w.VibrationDeactive?.active };
      });
      await open();
      const before = await state();
      await g.page.locator('[data-widget="SoundSwitch"]').click();
      await g.page.locator('[data-widget="VibrationSwitch"]').click();
      await g.page.waitForFunction((b) => {
        const w = window.tamber.widgets();
        return !!w.SoundDeactive?.active !== b.sound && !!w.VibrationDeactive?.active !== b.vibration;
      }, before, { timeout: 5000 });
      const changed = await state();
      await g.page.waitForTimeout(500);
      await g.page.reload();
      await g.page.waitForFunction(() => window.tamber?.stats?.frames > 10, null, { timeout: 30000 });
      await open();
      assert.deepEqual(await state(), changed);
    } finally {
      await g.context.close();
    }
  });

  test('the developer console shows the ad state and switches offline', async () => {
    const g = await freshGame();
    try {
      await answerConsent(g.page, true, 8000);
      await g.page.keyboard.press('Backquote');
      await g.page.waitForSelector('[data-devconsole="panel"]:not(.hidden)');
      await g.page.locator('[data-tab="ads"]').click();
      await g.page.waitForFunction(() => /profile\s+default/.test(document.querySelector('[data-devconsole="panel"] pre').textContent));
      await g.page.locator('[data-switch="offline"]').check();
      await g.page.waitForFunction(() => window.tamber.services().forcedOffline && !window.tamber.services().reachable);
      await g.page.locator('[data-switch="offline"]').uncheck();
      await g.page.waitForFunction(() => window.tamber.services().reachable);
      assert.deepEqual(g.errors, []);
    } finally {
      await g.context.close();
    }
  });
});

describe('play', () => {
  test('a tap on the play area fills the speed meter', async () => {
    const before = (await requireWidgets(game.page, 'SpeedSlider')).SpeedSlider.fill;
    const box = await game.page.locator('#scene').boundingBox();
    for (let i = 0; i < 4; i++) {
      await game.page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await game.page.waitForTimeout(60);
    }
    await game.page.waitForFunction((b) => window.tamber.widgets().SpeedSlider.fill > b + 0.05, before, { timeout: 5000 });
    const fill = Number(await game.page.locator('[data-widget="SpeedSlider"]').getAttribute('data-fill'));
    assert.ok(fill > before, `the meter shows ${fill}`);
  });

  test('buying a juggler lowers the money and adds a pair', async () => {
    await requireWidgets(game.page, 'ButtonAddJuggle', 'TotalMoneyText');
    const button = game.page.locator('[data-widget="ButtonAddJuggle"]');
    await button.waitFor({ state: 'visible' });
    // The first juggler costs a few seconds of earnings.
    await game.page.waitForFunction(() => !document.querySelector('[data-widget="ButtonAddJuggle"]').disabled, null, { timeout: 20000 });
    const jugglers = (await game.page.evaluate(() => window.tamber.counts())).jugglers;
    // The money shown every frame from here on. Earnings only add to it, so a payment is a frame
    // that shows less than the one before (on a slow machine the earnings until the click lands
    // can outgrow the price, so the money seen before the click is no measure).
    await game.page.evaluate(() => {
      const trace = (window.moneyTrace = []);
      const watch = () => {
        trace.push(Number(String(window.tamber.widgets().TotalMoneyText?.text).replace(/[^\d.]/g, '')));
        if (trace.length < 2000) requestAnimationFrame(watch);
      };
      requestAnimationFrame(watch);
    });
    // A slow display steps the core by long frames whose earnings can hide the price: the
    // purchase is watched at 60 FPS frames of play.
    await game.page.evaluate(() => window.tamber.fixedStep(1 / 60));
    try {
      await button.click();
      await game.page.waitForFunction(() => window.moneyTrace.some((m, i) => i > 0 && m < window.moneyTrace[i - 1]),
        null, { timeout: 15000 });
      await game.page.waitForFunction((n) => window.tamber.counts().jugglers === n + 1, jugglers, { timeout: 15000 });
    } finally {
      await game.page.evaluate(() => window.tamber.fixedStep(null));
    }
    await game.page.screenshot({ path: join(results, 'after-purchase.png') });
  });

  test('a reload restores the progress', async () => {
    const jugglers = (await game.page.evaluate(() => window.tamber.counts())).jugglers;
    const money = amount((await requireWidgets(game.page, 'TotalMoneyText')).TotalMoneyText.text);
    await game.page.waitForTimeout(500);  // past the next autosave
    await game.page.reload();
    await game.page.waitForFunction(() => window.tamber?.stats?.frames > 10, null, { timeout: 30000 });
    await game.page.waitForFunction((n) => window.tamber.counts().jugglers === n, jugglers, { timeout: 10000 });
    const restored = amount((await widgets(game.page)).TotalMoneyText.text);
    assert.ok(restored >= money, `money after the reload is ${restored}, before it ${money}`);
    assert.deepEqual(game.errors, []);
  });
});
