// The screen of a tab that waits while the game plays in another tab of this browser.
import { el, setShown } from './dom';

/** Built hidden; `show` covers the page until `remove`. */
export function otherTabScreen(parent: HTMLElement): { show(): void; remove(): void } {
  const screen = el('div', 'hidden', parent);
  screen.dataset.screen = 'other-tab';
  screen.setAttribute('role', 'alert');
  screen.style.cssText = 'position:fixed;inset:0;z-index:100000;display:flex;flex-direction:column;align-items:center;' +
    'justify-content:center;gap:12px;padding:24px;background:#1b2733;color:#fff;font:18px sans-serif;text-align:center';
  const title = el('div', '', screen);
  title.textContent = 'Tamber is playing in another tab';
  title.style.fontSize = '26px';
  const why = el('div', '', screen);
  why.textContent = 'Only one tab plays, so your progress is never overwritten. Close the other tab and the game starts here.';
  return { show: () => setShown(screen, true), remove: () => screen.remove() };
}
