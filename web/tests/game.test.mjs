// The game in a real (headless) browser against the served build in web/dist.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import {
  advance, amount, answerConsent, gameUrl, JUGGLERS_24, openGame, renameWidget, requireGame, requireWidgets, servedBrowser, tap,
  untilGame, waitForFrames, widgets,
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
    assert.ok(await answerConsent(game.page), 'the SDK asked for no consent form');
    await requireGame(game.page, 'the consent status is Obtained', () => window.tamber.services().consentStatus === 'Obtained', null, { seconds: 10 });
  });

  test('shows one juggler and the tap hint, with no page error', async () => {
    await requireGame(game.page, 'a juggler shows', () => window.tamber.counts().jugglers > 0);
    const counts = await game.page.evaluate(() => window.tamber.counts());
    assert.equal(counts.jugglers, 1);
    assert.equal(counts.players, 2, 'a juggler is a pair of players');
    assert.equal(counts.balls, 1);
    assert.deepEqual(game.errors, []);
    await requireWidgets(game.page, 'TapHand', 'TutHandAddJuggle');
    // The tap hint, or once the first juggler can be bought, the hand at its button.
    const hand = await requireGame(game.page, 'a hand shows', () => {
      const drawn = [...document.querySelectorAll('#hud .hand:not(.hidden)')].map((h) => h.dataset.widget);
      return drawn.length && { drawn, canBuy: !document.querySelector('[data-widget="ButtonAddJuggle"]').disabled };
    });
    assert.deepEqual(hand.drawn, [hand.canBuy ? 'TutHandAddJuggle' : 'TapHand']);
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
    await requireGame(game.page, 'a juggler shows', () => window.tamber.counts().jugglers > 0);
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
      await requireGame(g.page, '24 jugglers show', () => window.tamber.counts().jugglers >= 24);
      await g.page.waitForTimeout(3000);  // settled frames
      // At the display's pace: a headless, software-rendered browser draws 8–15 frames a second,
      // so each of these frames steps up to a tenth of a second of play (and nearly every one saves).
      const paced = await g.page.evaluate(() => window.tamber.medians());
      // 60 FPS frames: 240 frames of 1/60 s each, as on a phone at full speed, played at once
      // through the page's hook (only the last is drawn), so a machine that draws a frame a second
      // takes no longer. The mean counts the frames that save (ten a second) at their share; a
      // median would leave them out.
      const { mean, median } = await g.page.evaluate(() => {
        window.tamber.fixedStep(null);  // starts the samples afresh
        window.tamber.advance(4, 1 / 60);
        return { mean: window.tamber.means(), median: window.tamber.medians() };
      });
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
      await requireGame(g.page, '24 jugglers show', () => window.tamber.counts().jugglers >= 24);
      // A fresh start always asks; on a busy machine the form can come late and cover the shop button.
      await answerConsent(g.page);
      // The moment many players kick at once, with their money texts up.
      await requireGame(g.page, 'money texts of many kicks at once', () => window.tamber.counts().moneyTexts >= 8, null, { seconds: 20, slice: 1 / 30 });
      await g.page.screenshot({ path: join(results, 'main-screen-24-jugglers.png') });
      // Their money texts: a few at a time, none on another or under a control, over 3 s of play.
      const popups = await g.page.evaluate(async () => {
        const canvas = document.getElementById('scene').getBoundingClientRect();
        const controls = [...document.querySelectorAll('#hud [data-band] button, #hud [data-band="play"] [data-widget]')]
          .filter((e) => e.offsetParent !== null).map((e) => {
            const r = e.getBoundingClientRect();
            return { name: e.dataset.widget, left: r.left - canvas.left, top: r.top - canvas.top, right: r.right - canvas.left, bottom: r.bottom - canvas.top };
          });
        const hit = (a, b) => Math.min(a.right, b.right) > Math.max(a.left, b.left) && Math.min(a.bottom, b.bottom) > Math.max(a.top, b.top);
        const faults = [];
        let most = 0;
        let reported = 0;
        for (let frame = 0; frame < 90; frame++) {
          await window.tamber.advance(1 / 30);
          const boxes = window.tamber.moneyBoxes();
          most = Math.max(most, boxes.length);
          reported = Math.max(reported, window.tamber.counts().moneyTexts);
          for (let i = 0; i < boxes.length; i++) {
            for (let j = i + 1; j < boxes.length; j++) if (hit(boxes[i], boxes[j])) faults.push(`frame ${frame}: two texts overlap`);
            for (const c of controls) if (hit(boxes[i], c)) faults.push(`frame ${frame}: a text is under ${c.name}`);
          }
        }
        return { faults: faults.slice(0, 5), most, reported };
      });
      console.log(`24 jugglers: at most ${popups.most} money texts drawn of ${popups.reported} the core had up`);
      assert.deepEqual(popups.faults, []);
      assert.ok(popups.most > 0 && popups.most <= 6, `${popups.most} money texts drawn at once`);
      await requireWidgets(g.page, 'ShopButton', 'ShopExitButton', 'ButBonus', 'BonusTimer');
      await requireGame(g.page, 'the shop button shows', () => !!document.querySelector('[data-widget="ShopButton"]:not(.hidden)'));
      await tap(g.page, '[data-widget="ShopButton"]');
      await requireGame(g.page, 'the shop opens', () => !!document.querySelector('.overlay[data-widget="Shop"]:not(.hidden)'), null, { seconds: 5 });
      await advance(g.page, 0.3);
      await g.page.screenshot({ path: join(results, 'shop.png') });
      // Closed by its own exit button, so the bonus button is reachable.
      await tap(g.page, '.overlay[data-widget="Shop"] [data-widget="ShopExitButton"]');
      await requireGame(g.page, 'the bonus button is ready', () => !document.querySelector('[data-widget="ButBonus"]')?.disabled &&
        !document.querySelector('[data-widget="ButBonus"]')?.classList.contains('hidden'));
      await tap(g.page, '[data-widget="ButBonus"]');
      await requireGame(g.page, 'the bonus timer shows', () => window.tamber.widgets().BonusTimer?.shown, null, { seconds: 5 });
      await advance(g.page, 0.5);
      await g.page.screenshot({ path: join(results, 'bonus-mode.png') });
      assert.deepEqual(g.errors, []);
    } finally {
      await g.context.close();
    }
  });
});

describe('services', () => {
  test('going offline shows the no-connection card with its countdown, then the closed screen', { timeout: 240000 }, async () => {
    const g = await freshGame();
    try {
      await requireWidgets(g.page, 'NoConnectionPanel');
      await g.context.setOffline(true);
      await requireGame(g.page, 'the page sees the connection gone', () => !window.tamber.services().reachable, null, { seconds: 5 });
      // The watchdog looks once a minute of game time: played in the longest frames the page hands on.
      await requireGame(g.page, 'the no-connection card shows', () => window.tamber.widgets().NoConnectionPanel?.shown &&
        !!document.querySelector('.overlay[data-widget="NoConnectionPanel"]:not(.hidden)'), null, { seconds: 75, step: 0.1 });
      // The consent form, never answered here, is up too: the panel that stops play is above it.
      const stack = await g.page.evaluate(() => {
        const r = document.querySelector('.overlay[data-widget="NoConnectionPanel"] .card').getBoundingClientRect();
        const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return { consent: !!document.querySelector('[data-service="consent"]:not(.hidden)'), top: !!top?.closest('[data-widget="NoConnectionPanel"]') };
      });
      assert.deepEqual(stack, { consent: true, top: true });
      // The card shows the core's words as they are.
      const card = await g.page.evaluate(() => ({
        shown: document.querySelector('.overlay[data-widget="NoConnectionPanel"] [data-widget="NoConnectionText"]').textContent,
        core: window.tamber.widgets().NoConnectionText?.text ?? '',
      }));
      assert.equal(card.shown, card.core);
      await advance(g.page, 0.3);
      await g.page.screenshot({ path: join(results, 'no-connection.png') });
      await advance(g.page, 4);
      await g.page.screenshot({ path: join(results, 'no-connection-countdown.png') });
      // Still offline after the grace period: the app closes, and the page says why.
      await requireGame(g.page, 'the closed screen shows', () => !!document.querySelector('[data-service="closed"]:not(.hidden)'), null, { seconds: 60, step: 0.1 });
      const stepsAtClose = await g.page.evaluate(() => window.tamber.stats.frames);
      await g.page.waitForTimeout(500);
      assert.equal(await g.page.evaluate(() => window.tamber.stats.frames), stepsAtClose, 'the core still runs after closing');
      const closed = await g.page.evaluate(() => ({
        reason: document.querySelector('[data-service="closed"] .reason').textContent,
        again: document.querySelector('[data-service="closed"] button.again')?.textContent,
      }));
      assert.match(closed.reason, /\S/, 'the closed screen says why');
      assert.equal(closed.again, 'Start again');
      await g.page.screenshot({ path: join(results, 'closed.png') });
    } finally {
      await g.context.close();
    }
  });

  test('a rewarded button plays the ad overlay and grants the reward', { timeout: 180000 }, async () => {
    // Past the first merge, with money for nothing: the reward is the only way the roster grows.
    const g = await freshGame({ seed: { record: { floors: { 1: { JuggleTypeCounts: [2, 1], AddJuggleIndex: 60 } } }, prefs: { PatternBegin: 1, TutHand2Done: 1 } } });
    try {
      assert.ok((await services(g.page))?.hasAds, 'this build installs no ad mediation');
      await answerConsent(g.page);
      await requireWidgets(g.page, 'RWAddJuggleButton', 'IncomeText', 'TotalMoneyText');
      const offer = 'RWAddJuggleButton';
      await requireGame(g.page, `${offer} becomes usable (is the SDK loading rewarded ads?)`, (n) => {
        const b = document.querySelector(`[data-widget="${n}"]`);
        return b && !b.classList.contains('hidden') && !b.disabled;
      }, offer);
      const before = await g.page.evaluate(() => ({ counts: window.tamber.counts(), widgets: window.tamber.widgets() }));
      const rewardedUp = () => window.tamber.services()?.ad?.format === 'rewarded';
      // The offer shows before an ad has loaded; like a player, tap again until one plays. An
      // interstitial that comes up meanwhile is closed before each tap.
      let shown = false;
      for (let attempt = 0; attempt < 20 && !shown; attempt++) {
        await tap(g.page, `[data-widget="${offer}"]`);
        shown = !!(await untilGame(g.page, rewardedUp, null, { seconds: 1.5 }));
      }
      assert.ok(shown, 'no rewarded ad played after 20 taps on the offer');
      await g.page.screenshot({ path: join(results, 'rewarded-ad.png') });
      // It plays to its end, then rewards.
      await requireGame(g.page, 'the rewarded ad ends', () => window.tamber.services()?.ad?.format !== 'rewarded', null, { seconds: 60 });
      assert.equal((await services(g.page)).shows.rewarded, 1);
      await requireGame(g.page, 'the reward arrives', (b) => {
        const c = window.tamber.counts();
        const w = window.tamber.widgets();
        return c.jugglers !== b.counts.jugglers || w.IncomeText?.text !== b.widgets.IncomeText?.text ||
          w.TotalMoneyText?.text !== b.widgets.TotalMoneyText?.text;
      }, before, { seconds: 5 });
    } finally {
      await g.context.close();
    }
  });

  test('the settings switches persist across a reload', async () => {
    const g = await freshGame();
    try {
      await answerConsent(g.page);
      await requireWidgets(g.page, 'SettingsButton');
      const open = async () => {
        await requireGame(g.page, 'the settings button shows', () => !!document.querySelector('[data-widget="SettingsButton"]:not(.hidden)'));
        await tap(g.page, '[data-widget="SettingsButton"]');
        await requireGame(g.page, 'the settings open', () => !!document.querySelector('[data-widget="SoundSwitch"]:not(.hidden)'), null, { seconds: 5 });
      };
      const state = () => g.page.evaluate(() => {
        const w = window.tamber.widgets();
        return { sound: !!w.SoundDeactive?.active, vibration: !!w.VibrationDeactive?.active };
      });
      await open();
      const before = await state();
      await tap(g.page, '[data-widget="SoundSwitch"]');
      await tap(g.page, '[data-widget="VibrationSwitch"]');
      await requireGame(g.page, 'both switches turn', (b) => {
        const w = window.tamber.widgets();
        return !!w.SoundDeactive?.active !== b.sound && !!w.VibrationDeactive?.active !== b.vibration;
      }, before, { seconds: 5 });
      const changed = await state();
      await g.page.waitForTimeout(500);  // the settings' writes
      await g.page.reload();
      await waitForFrames(g.page, 10);
      await open();
      assert.deepEqual(await state(), changed);
    } finally {
      await g.context.close();
    }
  });

  test('the developer console shows the ad state and switches offline', async () => {
    const g = await freshGame();
    try {
      await answerConsent(g.page);
      await g.page.keyboard.press('Backquote');
      await g.page.waitForSelector('[data-devconsole="panel"]:not(.hidden)');
      await g.page.locator('[data-tab="ads"]').click();
      await g.page.waitForFunction(() => /profile\s+default/.test(document.querySelector('[data-devconsole="panel"] pre').textContent));
      await g.page.locator('[data-switch="offline"]').check();
      await requireGame(g.page, 'the switch takes the game offline', () => window.tamber.services().forcedOffline && !window.tamber.services().reachable, null, { seconds: 5 });
      await g.page.locator('[data-switch="offline"]').uncheck();
      await requireGame(g.page, 'the switch brings the game back', () => window.tamber.services().reachable, null, { seconds: 5 });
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
    // Four taps with the game held still, so the meter cannot drain between them.
    await game.page.evaluate(() => window.tamber.fixedStep(0));
    try {
      for (let i = 0; i < 4; i++) await game.page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    } finally {
      await game.page.evaluate(() => window.tamber.fixedStep(null));
    }
    await requireGame(game.page, 'the meter fills', (b) => window.tamber.widgets().SpeedSlider.fill > b + 0.05, before, { seconds: 1, slice: 1 / 30 });
    const fill = Number(await game.page.locator('[data-widget="SpeedSlider"]').getAttribute('data-fill'));
    assert.ok(fill > before, `the meter shows ${fill}`);
  });

  test('buying a juggler lowers the money and adds a pair', async () => {
    await requireWidgets(game.page, 'ButtonAddJuggle', 'TotalMoneyText');
    // The first juggler costs a few seconds of earnings.
    await requireGame(game.page, 'the add button is usable', () => !document.querySelector('[data-widget="ButtonAddJuggle"]').disabled);
    const jugglers = (await game.page.evaluate(() => window.tamber.counts())).jugglers;
    // Earnings only add to the money, so the payment is a label lower than the one shown at the
    // tap; played in 60 FPS frames, the earnings until the label is next set are far below the price.
    const shown = amount((await widgets(game.page)).TotalMoneyText.text);
    await tap(game.page, '[data-widget="ButtonAddJuggle"]');
    await requireGame(game.page, 'the money drops by the price',
      (m) => Number(String(window.tamber.widgets().TotalMoneyText?.text).replace(/[^\d.]/g, '')) < m, shown,
      { seconds: 1, slice: 1 / 60, step: 1 / 60 });
    await requireGame(game.page, 'a juggler is added', (n) => window.tamber.counts().jugglers === n + 1, jugglers, { seconds: 5 });
    await game.page.screenshot({ path: join(results, 'after-purchase.png') });
  });

  test('a reload restores the progress', async () => {
    const jugglers = (await game.page.evaluate(() => window.tamber.counts())).jugglers;
    const money = amount((await requireWidgets(game.page, 'TotalMoneyText')).TotalMoneyText.text);
    await advance(game.page, 0.3);  // past the next autosave
    await game.page.waitForTimeout(300);  // and its write
    await game.page.reload();
    await waitForFrames(game.page, 10);
    await requireGame(game.page, 'the jugglers come back', (n) => window.tamber.counts().jugglers === n, jugglers, { seconds: 10 });
    const restored = amount((await widgets(game.page)).TotalMoneyText.text);
    assert.ok(restored >= money, `money after the reload is ${restored}, before it ${money}`);
    assert.deepEqual(game.errors, []);
  });
});

describe('a new floor', () => {
  test('buying one bursts at its button, and the move up brings a floor of its own (screenshots at 0.3, 1 and 2 s)', { timeout: 180000 }, async () => {
    const g = await freshGame({ seed: {
      record: { floors: { 1: { JuggleTypeCounts: [4, 2] } }, FloorIndex: 1, FloorCount: 1, totalMoney: 1e9 },
      prefs: { PatternBegin: 1, NextFloorAvailable: 1, TutHand1Done: 1, TutHand2Done: 1, TutHand3Done: 1, SkyscraperAvailable: 1 },
    } });
    try {
      await answerConsent(g.page);
      await requireGame(g.page, 'the new-floor button is usable', () => {
        const b = document.querySelector('[data-widget="BuyFloorButton"]');
        return b && !b.classList.contains('hidden') && !b.disabled;
      });
      const button = await g.page.locator('[data-widget="BuyFloorButton"]').boundingBox();
      // Where the burst starts, seen as it is made: it lasts a moment of wall time only.
      await g.page.evaluate(() => {
        const seen = new MutationObserver((changes) => {
          for (const c of changes) for (const n of c.addedNodes) {
            if (!n.classList?.contains('big') || window.floorBurst) continue;
            const r = n.getBoundingClientRect();
            window.floorBurst = { x: r.left, y: r.top };
          }
        });
        seen.observe(document.querySelector('.effects'), { childList: true });
      });
      await tap(g.page, '[data-widget="BuyFloorButton"]');
      await requireGame(g.page, 'the purchase sounds', () => window.tamber.stats.sounds.includes('AddPop'), null, { seconds: 2, slice: 1 / 30 });
      // The burst comes out of the button that was pressed.
      const burst = await g.page.evaluate(() => window.floorBurst ?? null);
      assert.ok(burst, 'a big burst plays');
      assert.ok(Math.abs(burst.x - (button.x + button.width / 2)) < 2 && Math.abs(burst.y - (button.y + button.height / 2)) < 2,
        `the burst (${burst.x}, ${burst.y}) is at the button's centre`);
      await g.page.screenshot({ path: join(results, 'floor-bought.png') });
      // Up to the new floor: the floor flies in and lands.
      await requireGame(g.page, 'the floor-up arrow is usable', () => {
        const b = document.querySelector('[data-widget="FloorUp"]');
        return b && !b.classList.contains('hidden') && !b.disabled;
      });
      await tap(g.page, '[data-widget="FloorUp"]');
      let played = 0;
      for (const at of [0.3, 1, 2]) {
        await advance(g.page, at - played, 1 / 60);
        played = at;
        await g.page.screenshot({ path: join(results, `floor-up-${at}s.png`) });
      }
      const floors = await g.page.evaluate(() => window.tamber.objects().filter((n) => /^Floor\d+$/.test(n)));
      assert.ok(floors.includes('Floor2'), `the second floor is in the scene (${floors.join(', ')})`);
      assert.deepEqual(g.errors, []);
    } finally {
      await g.context.close();
    }
  });
});

describe('hands', () => {
  test('one hand at a time: the tap hint first, gone once learnt, then the lesson whose button can be pressed', { timeout: 120000 }, async () => {
    const g = await freshGame({ ads: 'no-fill' });
    try {
      // Held still: the money grows only as the test plays.
      await g.page.evaluate(() => window.tamber.fixedStep(0));
      await answerConsent(g.page);
      const drawn = () => [...document.querySelectorAll('#hud .hand:not(.hidden)')].map((h) => h.dataset.widget);
      await requireGame(g.page, 'the tap hint shows', () => !!document.querySelector('[data-widget="TapHand"]:not(.hidden)'));
      assert.deepEqual(await g.page.evaluate(drawn), ['TapHand'], 'the tap hint alone, while the add button cannot be pressed');
      await g.page.screenshot({ path: join(results, 'hands-tap.png') });
      const box = await g.page.locator('#scene').boundingBox();
      for (let i = 0; i < 6; i++) await g.page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.45);
      await g.page.waitForFunction(() => !document.querySelector('[data-widget="TapHand"]:not(.hidden)'), null, { timeout: 10000 });
      await requireGame(g.page, 'the add button can be pressed', () => !document.querySelector('[data-widget="ButtonAddJuggle"]').disabled);
      await advance(g.page, 0.2);
      assert.deepEqual(await g.page.evaluate(drawn), ['TutHandAddJuggle']);
      await g.page.screenshot({ path: join(results, 'hands-add-juggle.png') });
      // Learnt for good: after the purchase the tap hint does not come back.
      await tap(g.page, '[data-widget="ButtonAddJuggle"]');
      await advance(g.page, 1);
      assert.ok(!(await g.page.evaluate(drawn)).includes('TapHand'));
      assert.deepEqual(g.errors, []);
    } finally {
      await g.context.close();
    }
  });

  test('a tap on the field leaves a ripple where it landed', async () => {
    const g = await freshGame();
    try {
      await answerConsent(g.page);
      const box = await g.page.locator('#scene').boundingBox();
      const at = { x: box.x + box.width * 0.3, y: box.y + box.height * 0.5 };
      await g.page.mouse.click(at.x, at.y);
      const ripple = await g.page.evaluate(() => {
        const r = document.querySelector('.effects .ripple')?.getBoundingClientRect();
        return r ? { x: r.left + r.width / 2, y: r.top + r.height / 2 } : null;
      });
      assert.ok(ripple, 'a ripple shows');
      assert.ok(Math.abs(ripple.x - at.x) < 2 && Math.abs(ripple.y - at.y) < 2, `the ripple (${ripple.x}, ${ripple.y}) is where the tap landed (${at.x}, ${at.y})`);
    } finally {
      await g.context.close();
    }
  });
});
