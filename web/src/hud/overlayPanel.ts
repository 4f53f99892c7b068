import { el, setShown, syncButton, widgetButton, type Click, type Panel } from './dom';
import { findWidget, Subtree } from './subtree';
import type { WidgetStore } from './WidgetStore';

/** A panel the core opens as a whole (shop, settings, no connection): shown as a card over the game. */
export function createOverlayPanel(hud: HTMLElement, store: WidgetStore, click: Click, options: {
  title: string; panel: RegExp | string; opener?: string; openerClass?: string; openerText?: string;
}): Panel {
  const opener = options.opener ? widgetButton(options.opener, options.openerClass ?? '', hud, click) : null;
  if (opener) {
    opener.classList.add('panel');
    opener.textContent = options.openerText ?? options.title;
    store.claim(options.opener!);
  }
  const overlay = el('div', 'panel overlay hidden', hud);
  const card = el('div', 'card', overlay);
  el('h2', '', card).textContent = options.title;
  const tree = new Subtree(card, click);
  return {
    update(s) {
      if (opener) {
        syncButton(opener, s, options.opener!);
        opener.textContent = options.openerText ?? options.title;
      }
      const name = typeof options.panel === 'string' ? (s.has(options.panel) ? options.panel : null) : findWidget(s, options.panel);
      const open = !!name && s.shown(name);
      setShown(overlay, open);
      if (!name) return;
      s.claim(name);
      overlay.dataset.widget = name;
      if (open) tree.update(s, name);
    },
  };
}
