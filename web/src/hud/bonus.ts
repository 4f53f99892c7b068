import { el, setShown, setText, syncButton, widgetButton, type Click, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';

/** The bonus button with its charge, and the countdown of a running bonus. */
export function createBonusPanel(hud: HTMLElement, store: WidgetStore, click: Click): Panel {
  store.claim('ButBonus', 'BonusFill', 'BonusReady', 'BonusTimer');
  const panel = el('div', 'panel bonus', hud);
  const button = widgetButton('ButBonus', '', panel, click);
  const label = el('span', 'caption', button);
  const charge = el('div', 'levelbar-inline', button);
  const fill = el('div', 'fill', charge);
  const timer = el('div', 'timer', panel);
  timer.dataset.widget = 'BonusTimer';
  return {
    update(s) {
      syncButton(button, s, 'ButBonus');
      setText(label, s.shown('BonusReady') ? 'BONUS!' : 'BONUS');
      fill.style.width = `${Math.max(0, Math.min(1, s.get('BonusFill')?.fill ?? 0)) * 100}%`;
      setShown(timer, s.shown('BonusTimer'));
      setText(timer, s.label('BonusTimer') ?? '');
    },
  };
}
