import { el, syncButton, widgetButton, type Click, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** The upgrade buttons with their prices (or MAX): add a juggler, merge, kick style, income. */
const UPGRADES: [button: string, price: string, caption: string][] = [
  [Widget.ButtonAddJuggle, Widget.AddJuggleText, 'Add'],
  [Widget.ButtonMerge, Widget.MergeText, 'Merge'],
  [Widget.ButtonAddKickStyle, Widget.AddKickStyleText, 'Style'],
  [Widget.ButtonIncome, Widget.IncomeText, 'Income'],
];

export function createUpgradesPanel(band: HTMLElement, store: WidgetStore, click: Click): Panel {
  const panel = el('div', 'upgrades', band);
  const rows = UPGRADES.map(([name, priceName, caption]) => {
    store.claim(name, priceName);
    // The merge button hides while no merge is possible; its place in the row stays.
    const cell = el('div', 'cell', panel);
    const b = widgetButton(name, 'upgrade', cell, click);
    el('span', 'caption', b).textContent = caption;
    const price = el('span', 'price', b);
    price.dataset.widget = priceName;
    return { b, name, priceName, price };
  });
  return {
    update(s) {
      for (const r of rows) syncButton(r.b, s, r.name, r.price, s.has(r.priceName) ? r.priceName : r.name);
    },
  };
}
