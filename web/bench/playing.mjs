// What the page benches share: the game opened on 24 jugglers, consent answered.
import { JUGGLERS_24, answerConsent, gameUrl } from '../tests/browser.mjs';

/** A 390x844 phone at `deviceScaleFactor` device pixels a CSS pixel. */
export const phone = (deviceScaleFactor = 1) => ({ viewport: { width: 390, height: 844 }, deviceScaleFactor, hasTouch: true, isMobile: true });

/** A page of `context` playing 24 jugglers on `url`'s game. */
export async function playing24(context, url) {
  const page = await context.newPage();
  await page.goto(gameUrl(url, { seed: JUGGLERS_24 }));
  await page.waitForFunction(() => window.tamber?.stats?.frames > 5, null, { timeout: 60000 });
  await answerConsent(page, true, 20000);
  await page.waitForFunction(() => window.tamber.counts().jugglers >= 24, null, { timeout: 30000 });
  return page;
}
