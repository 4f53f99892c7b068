import { el, setText, type Panel } from './dom';
import { wifiOffIcon } from './icons';
import { Modal } from './modal';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** The no-connection panel: the core's message under a drawn icon; it has no close control,
 *  it goes when the connection comes back. */
export function createNoConnectionPanel(layer: HTMLElement, store: WidgetStore): Panel {
  store.claim(Widget.NoConnectionPanel, Widget.NoConnectionText);
  const modal = new Modal(layer, Widget.NoConnectionPanel, 'noconnection', () => {});
  el('div', 'icon', modal.body).innerHTML = wifiOffIcon;
  const text = el('p', 'message', modal.body);
  text.dataset.widget = Widget.NoConnectionText;
  return {
    update(s) {
      const open = s.shown(Widget.NoConnectionPanel);
      modal.sync(s, open, '');
      if (open) setText(text, s.label(Widget.NoConnectionText) ?? '');
    },
  };
}
