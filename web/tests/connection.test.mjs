// The connection card as a player meets it: the seconds left counted large, and a connection
// that comes back during them keeping the game open.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { advance, answerConsent, gameUrl, openGame, requireGame, servedBrowser } from './browser.mjs';

const results = join(dirname(fileURLToPath(import.meta.url)), '..', 'test-results');
mkdirSync(results, { recursive: true });
const served = servedBrowser();

/** What the card shows, and what the core says it should. */
function card(page) {
  return page.evaluate(() => {
    const overlay = document.querySelector('.overlay[data-widget="NoConnectionPanel"]');
    const text = overlay.querySelector('[data-widget="NoConnectionText"]');
    const count = text.querySelector('.count');
    return {
      shown: !overlay.classList.contains('hidden'), text: text.textContent, core: window.tamber.widgets().NoConnectionText?.text ?? '',
      count: count ? { text: count.textContent, size: parseFloat(getComputedStyle(count).fontSize) } : null,
      reconnected: overlay.classList.contains('reconnected'),
    };
  });
}

describe('the connection card', () => {
  test('counts the seconds left large, and a connection back during them keeps the game open', { timeout: 240000 }, async () => {
    const context = await served.browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1 });
    try {
      const { page, errors } = await openGame(context, gameUrl(served.url));
      await answerConsent(page);
      await context.setOffline(true);
      // The watchdog looks once a minute of game time: played in the longest frames the page hands on.
      await requireGame(page, 'the card shows', () => !document.querySelector('.overlay[data-widget="NoConnectionPanel"]').classList.contains('hidden'),
        null, { seconds: 75, step: 0.1 });
      await advance(page, 1.2);
      const counting = await card(page);
      assert.equal(counting.text, counting.core, 'the card shows the core\'s words');
      assert.ok(counting.count && /^\d+$/.test(counting.count.text) && counting.count.size >= 48,
        `the seconds left are the card's largest text: ${JSON.stringify(counting)}`);
      assert.equal(counting.reconnected, false);
      await page.screenshot({ path: join(results, 'no-connection-counting.png') });
      await advance(page, 1);
      const next = await card(page);
      assert.ok(Number(next.count?.text) < Number(counting.count.text), `the count goes down: ${counting.count.text} then ${next.count?.text}`);
      // Back before the end: the card says so (or goes), and the game plays on past the period.
      await context.setOffline(false);
      const back = await requireGame(page, 'the card turns to reconnected or goes', () => {
        const o = document.querySelector('.overlay[data-widget="NoConnectionPanel"]');
        return o.classList.contains('hidden') ? 'gone' : o.classList.contains('reconnected') && 'reconnected';
      }, null, { seconds: 5, slice: 1 / 30 });
      if (back === 'reconnected') {
        const now = await card(page);
        assert.equal(now.text, now.core);
        await page.screenshot({ path: join(results, 'no-connection-reconnected.png') });
      }
      await advance(page, 15, 0.1);
      assert.equal(await page.locator('[data-service="closed"]:not(.hidden)').count(), 0, 'the game closed though the connection came back');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
