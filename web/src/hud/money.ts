import { el, setShown, setText, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** How long the counter's pulse lasts (ms); a gain inside it does not restart it. */
const PULSE_MS = 260;

/** Reads "2.5k" as 2500, to tell a gain from a spend; the text itself stays the core's. */
function amountOf(text: string): number {
  const m = /^(-?[\d.]+)([kMB]?)/.exec(text);
  if (!m) return NaN;
  return Number(m[1]) * ({ k: 1e3, M: 1e6, B: 1e9 } as Record<string, number>)[m[2]] || Number(m[1]);
}

/** Total money and earnings per second. The money stays in view in bonus mode, when the rest
 *  of the normal display is hidden, because that is when it grows fastest. */
export function createMoneyPanel(bar: HTMLElement, store: WidgetStore): Panel {
  store.claim(Widget.TotalMoneyText, Widget.EarnPerSecText);
  const panel = el('div', 'money', bar);
  const total = el('div', 'total', panel);
  total.dataset.widget = Widget.TotalMoneyText;
  const rate = el('div', 'rate', panel);
  rate.dataset.widget = Widget.EarnPerSecText;
  let last = NaN;
  let pulsedAt = -Infinity;
  return {
    update(s) {
      const text = s.label(Widget.TotalMoneyText) ?? '';
      const bonus = s.shown(Widget.BonusTimer);
      setShown(total, (s.shown(Widget.TotalMoneyText) || bonus) && text !== '');
      if (text !== total.textContent) {
        const value = amountOf(text);
        const now = performance.now();
        if (value > last && now - pulsedAt > PULSE_MS) {
          pulsedAt = now;
          total.classList.remove('pulse');
          void total.offsetWidth;  // restarts the animation
          total.classList.add('pulse');
        }
        last = value;
        setText(total, text);
      }
      setShown(rate, s.shown(Widget.EarnPerSecText));
      setText(rate, s.label(Widget.EarnPerSecText) ?? '');
    },
  };
}
