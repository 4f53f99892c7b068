import { el, setText, syncButton, widgetButton, type Click, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';

/** The rewarded-ad offers beside the upgrades. */
const OFFERS: [string, string][] = [
  ['RWAddJuggleButton', 'Free juggler'],
  ['RWMergeButton', 'Free merge'],
  ['RWIncomeButton', 'Free income'],
];

export function createRewardedPanel(hud: HTMLElement, store: WidgetStore, click: Click): Panel {
  const panel = el('div', 'panel rewarded', hud);
  const buttons = OFFERS.map(([name, caption]) => {
    store.claim(name);
    const b = widgetButton(name, '', panel, click);
    return { b, name, caption };
  });
  return {
    update(s) {
      for (const { b, name, caption } of buttons) {
        syncButton(b, s, name);
        setText(b, '▶ ' + (s.label(name) || caption));
      }
    },
  };
}
