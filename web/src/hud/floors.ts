import { el, setShown, syncButton, widgetButton, type Click, type Panel } from './dom';
import { findWidget, Subtree } from './subtree';
import type { WidgetStore } from './WidgetStore';

/** The floor arrows, and the panel that offers the next floor for sale. */
export function createFloorsPanel(hud: HTMLElement, store: WidgetStore, click: Click): Panel {
  store.claim('ButtonFloorUp', 'ButtonFloorDown');
  const panel = el('div', 'panel floors', hud);
  const up = widgetButton('ButtonFloorUp', 'arrow', panel, click);
  up.textContent = '▲';
  const down = widgetButton('ButtonFloorDown', 'arrow', panel, click);
  down.textContent = '▼';
  const overlay = el('div', 'panel overlay hidden', hud);
  const card = el('div', 'card', overlay);
  const tree = new Subtree(card, click);
  return {
    update(s) {
      syncButton(up, s, 'ButtonFloorUp');
      syncButton(down, s, 'ButtonFloorDown');
      up.textContent = '▲';
      down.textContent = '▼';
      const buy = findWidget(s, /(New|Buy|Add|Next)Floor|Floor(Buy|Panel|Unlock)/);
      const open = !!buy && s.shown(buy) && !s.get(buy)!.button;
      setShown(overlay, open);
      if (buy && open) {
        overlay.dataset.widget = buy;
        s.claim(buy);
        tree.update(s, buy);
      } else if (buy && s.get(buy)?.button && !s.isClaimed(buy)) {
        // A plain "buy the next floor" button lives with the arrows.
        s.claim(buy);
        widgetButton(buy, 'arrow', panel, click).textContent = s.label(buy) ?? 'New floor';
      }
    },
  };
}
