import { el, setShown, setText, syncButton, widgetButton, type Click, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** The bonus button with its charge, and while a bonus runs a large countdown with the ×2 sign. */
export function createBonusPanel(play: HTMLElement, store: WidgetStore, click: Click): Panel {
  store.claim(Widget.ButBonus, Widget.BonusFill, Widget.BonusReady, Widget.BonusTimer);
  const button = widgetButton(Widget.ButBonus, 'bonusbutton', play, click);
  const label = el('span', 'caption', button);
  const charge = el('div', 'charge', button);
  const fill = el('div', 'fill', charge);
  const timer = el('div', 'bonustimer', play);
  timer.dataset.widget = Widget.BonusTimer;
  el('div', 'times', timer).textContent = '×2';
  const count = el('div', 'count', timer);
  el('div', 'note', timer).textContent = 'BONUS';
  let shownFill = -1;
  return {
    update(s) {
      syncButton(button, s, Widget.ButBonus);
      const ready = s.shown(Widget.BonusReady);
      button.classList.toggle('ready', ready);
      setText(label, ready ? 'BONUS!' : 'BONUS');
      const f = Math.max(0, Math.min(1, s.get(Widget.BonusFill)?.fill ?? 0));
      if (Math.abs(f - shownFill) > 0.001) {
        shownFill = f;
        fill.style.width = `${(f * 100).toFixed(1)}%`;
      }
      const running = s.shown(Widget.BonusTimer);
      setShown(timer, running);
      document.body.classList.toggle('bonus-mode', running);
      if (running) setText(count, s.label(Widget.BonusTimer) ?? '');
    },
  };
}
