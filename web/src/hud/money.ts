import { el, setShown, setText, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';

/** Total money and earnings per second. */
export function createMoneyPanel(hud: HTMLElement, store: WidgetStore): Panel {
  store.claim('TotalMoneyText', 'EarnPerSecText');
  const panel = el('div', 'panel money', hud);
  const total = el('div', 'total', panel);
  total.dataset.widget = 'TotalMoneyText';
  const rate = el('div', 'rate', panel);
  rate.dataset.widget = 'EarnPerSecText';
  return {
    update(s) {
      setShown(total, s.shown('TotalMoneyText'));
      setText(total, s.label('TotalMoneyText') ?? '');
      setShown(rate, s.shown('EarnPerSecText'));
      setText(rate, s.label('EarnPerSecText') ?? '');
    },
  };
}
