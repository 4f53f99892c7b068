import { el, setShown, syncButton, widgetButton, type Click, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** An arrow shows while its widget is shown and, when it has an animator, its "Active" bool is on. */
function arrowShown(s: WidgetStore, name: string): boolean {
  const w = s.get(name);
  return s.shown(name) && (!w?.animator || w.animatorActive);
}

/** The floor arrows, and between them the button that buys the next floor. */
export function createFloorsPanel(play: HTMLElement, store: WidgetStore, click: Click): Panel {
  store.claim(Widget.FloorUp, Widget.UpImage, Widget.FloorDown, Widget.BuyPanel, Widget.BuyFloorButton, Widget.FloorCostText);
  const panel = el('div', 'floors', play);
  const up = widgetButton(Widget.FloorUp, 'arrow', panel, click);
  up.innerHTML = '<svg viewBox="0 0 24 24" width="22" height="22" aria-hidden="true"><path fill="currentColor" d="M12 5l8 10H4z"/></svg>';
  up.setAttribute('aria-label', 'Floor up');
  const buy = el('div', 'buy', panel);
  buy.dataset.widget = Widget.BuyPanel;
  const buyButton = widgetButton(Widget.BuyFloorButton, 'buyfloor', buy, click);
  el('span', 'caption', buyButton).textContent = 'New floor';
  const cost = el('span', 'price', buyButton);
  const down = widgetButton(Widget.FloorDown, 'arrow', panel, click);
  down.innerHTML = '<svg viewBox="0 0 24 24" width="22" height="22" aria-hidden="true"><path fill="currentColor" d="M12 19l8-10H4z"/></svg>';
  down.setAttribute('aria-label', 'Floor down');
  return {
    update(s) {
      syncButton(up, s, Widget.FloorUp);
      setShown(up, arrowShown(s, Widget.FloorUp));
      syncButton(down, s, Widget.FloorDown);
      setShown(down, arrowShown(s, Widget.FloorDown));
      setShown(buy, s.shown(Widget.BuyPanel));
      syncButton(buyButton, s, Widget.BuyFloorButton, cost, Widget.FloorCostText);
    },
  };
}
