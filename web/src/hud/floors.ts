import { el, setShown, setText, syncButton, widgetButton, type Click, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';

/** An arrow shows while its widget is shown and, when it has an animator, its "Active" bool is on. */
function arrowShown(s: WidgetStore, name: string): boolean {
  const w = s.get(name);
  return s.shown(name) && (!w?.animator || w.animatorActive);
}

/** The floor arrows, and under the up arrow the panel that sells the next floor. */
export function createFloorsPanel(hud: HTMLElement, store: WidgetStore, click: Click): Panel {
  store.claim('FloorUp', 'UpImage', 'FloorDown', 'BuyPanel', 'BuyFloorButton', 'FloorCostText');
  const panel = el('div', 'panel floors', hud);
  const up = widgetButton('FloorUp', 'arrow', panel, click);
  const buy = el('div', 'buy', panel);
  buy.dataset.widget = 'BuyPanel';
  const buyButton = widgetButton('BuyFloorButton', '', buy, click);
  el('span', 'caption', buyButton).textContent = 'New floor';
  const cost = el('span', 'price', buyButton);
  const down = widgetButton('FloorDown', 'arrow', panel, click);
  return {
    update(s) {
      syncButton(up, s, 'FloorUp');
      setShown(up, arrowShown(s, 'FloorUp'));
      setText(up, '▲');
      syncButton(down, s, 'FloorDown');
      setShown(down, arrowShown(s, 'FloorDown'));
      setText(down, '▼');
      setShown(buy, s.shown('BuyPanel'));
      syncButton(buyButton, s, 'BuyFloorButton', cost, 'FloorCostText');
    },
  };
}
