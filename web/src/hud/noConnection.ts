import { el, setText, type Panel } from './dom';
import { wifiOffIcon } from './icons';
import { Modal } from './modal';
import type { WidgetStore } from './WidgetStore';

/** The no-connection panel: the core's message under a drawn icon; it has no close control,
 *  it goes when the connection comes back. */
export function createNoConnectionPanel(layer: HTMLElement, store: WidgetStore): Panel {
  store.claim('NoConnectionPanel', 'NoConnectionText');
  const modal = new Modal(layer, 'NoConnectionPanel', 'noconnection', () => {});
  el('div', 'icon', modal.body).innerHTML = wifiOffIcon;
  const text = el('p', 'message', modal.body);
  text.dataset.widget = 'NoConnectionText';
  return {
    update(s) {
      const open = s.shown('NoConnectionPanel');
      modal.sync(s, open, '');
      if (open) setText(text, s.label('NoConnectionText') ?? '');
    },
  };
}
