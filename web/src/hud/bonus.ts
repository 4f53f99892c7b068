import { el, setShown, setText, syncButton, widgetButton, type Click, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';

/** The bonus button and the countdown of a running bonus. */
export function createBonusPanel(hud: HTMLElement, store: WidgetStore, click: Click): Panel {
  store.claim('ButBonus', 'BonusTimer');
  const panel = el('div', 'panel bonus', hud);
  const button = widgetButton('ButBonus', '', panel, click);
  const timer = el('div', 'timer', panel);
  timer.dataset.widget = 'BonusTimer';
  return {
    update(s) {
      syncButton(button, s, 'ButBonus');
      setText(button, s.label('ButBonus') || 'BONUS');
      setShown(timer, s.shown('BonusTimer'));
      setText(timer, s.label('BonusTimer') ?? '');
    },
  };
}
