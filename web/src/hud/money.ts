import { el, setShown, setText, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** How long the counter's pulse lasts (ms); a gain inside it does not restart it. */
const PULSE_MS = 260;

/** The suffixes of the core's money formatter, for each power of a thousand: enough for every
 *  amount the game's 64-bit prices reach. */
const SUFFIXES = ['', 'k', 'M', 'B', 'T', 'Qa', 'Qi'] as const;
const THOUSANDS = [1, 1e3, 1e6, 1e9, 1e12, 1e15, 1e18] as const;

/** An amount written as the core's labels write it: its integer part (toward zero), plain up to
 *  999, else with one rounded decimal and a suffix; the thousands are counted before rounding,
 *  so 999,999 reads "1000.0k". */
export function prettyCurrency(amount: number): string {
  const cash = Math.trunc(amount);
  if (cash <= 999) return String(cash === 0 ? 0 : cash);
  let e = 0;
  for (let rest = cash; rest >= 1000 && e < SUFFIXES.length - 1; rest /= 1000) e++;
  const tenths = Math.round((cash / THOUSANDS[e]) * 10);
  return `${Math.trunc(tenths / 10)}.${tenths % 10}${SUFFIXES[e]}`;
}

/** Total money and earnings per second. The money stays in view in bonus mode, when the rest
 *  of the normal display is hidden, because that is when it grows fastest. The total is the
 *  core's amount, formatted here; a gain is told from a spend by the amounts themselves. */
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
      const bonus = s.shown(Widget.BonusTimer);
      // Shown once the core has written its label.
      const written = (s.label(Widget.TotalMoneyText) ?? '') !== '';
      setShown(total, (s.shown(Widget.TotalMoneyText) || bonus) && written);
      const text = written ? prettyCurrency(s.money) : '';
      if (text !== total.textContent) {
        const now = performance.now();
        if (s.money > last && now - pulsedAt > PULSE_MS) {
          pulsedAt = now;
          total.classList.remove('pulse');
          void total.offsetWidth;  // restarts the animation
          total.classList.add('pulse');
        }
        last = s.money;
        setText(total, text);
      }
      setShown(rate, s.shown(Widget.EarnPerSecText));
      setText(rate, s.label(Widget.EarnPerSecText) ?? '');
    },
  };
}
