import { el, setShown, syncButton, widgetButton, type Click, type Panel } from './dom';
import { playIcon } from './icons';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** The rewarded-ad offers, a row of their own, each in the column of the upgrade it gives. */
const OFFERS: [name: string, caption: string, column: number][] = [
  [Widget.RWAddJuggleButton, 'Free juggler', 1],
  [Widget.RWMergeButton, 'Free merge', 2],
  [Widget.RWIncomeButton, 'Free income', 4],
];

export function createRewardedPanel(band: HTMLElement, store: WidgetStore, click: Click): Panel {
  const panel = el('div', 'rewarded', band);
  const buttons = OFFERS.map(([name, caption, column]) => {
    store.claim(name);
    const b = widgetButton(name, 'rwbutton', panel, click);
    b.style.gridColumn = String(column);
    b.innerHTML = playIcon;
    el('span', 'caption', b).textContent = caption;
    return { b, name };
  });
  return {
    update(s) {
      let any = false;
      for (const { b, name } of buttons) {
        syncButton(b, s, name);
        any ||= s.shown(name);
      }
      setShown(panel, any);
      band.classList.toggle('empty', !any);
    },
  };
}
