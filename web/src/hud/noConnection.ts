import { el, type Panel } from './dom';
import { wifiIcon, wifiOffIcon } from './icons';
import { Modal } from './modal';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** Shows the core's message with each run of digits in it (the seconds left, when the core
 *  counts down) set large, so the countdown reads at a glance. */
function showMessage(into: HTMLElement, text: string): void {
  if (into.dataset.text === text) return;
  into.dataset.text = text;
  into.replaceChildren();
  for (const part of text.split(/(\d+)/)) {
    if (part === '') continue;
    if (/^\d+$/.test(part)) el('span', 'count', into).textContent = part;
    else into.append(part);
  }
}

/** The no-connection panel: the core's message under a drawn icon; it has no close control,
 *  it goes when the core hides it. While it shows and the core reports the connection back,
 *  the card turns to its reconnected look. */
export function createNoConnectionPanel(layer: HTMLElement, store: WidgetStore, reachable: () => boolean): Panel {
  store.claim(Widget.NoConnectionPanel, Widget.NoConnectionText);
  const modal = new Modal(layer, Widget.NoConnectionPanel, 'noconnection', () => {});
  const icon = el('div', 'icon', modal.body);
  const text = el('p', 'message', modal.body);
  text.dataset.widget = Widget.NoConnectionText;
  text.setAttribute('role', 'status');
  text.setAttribute('aria-live', 'polite');
  let back: boolean | null = null;
  return {
    update(s) {
      const open = s.shown(Widget.NoConnectionPanel);
      modal.sync(s, open, '');
      if (!open) return;
      showMessage(text, s.label(Widget.NoConnectionText) ?? '');
      const now = reachable();
      if (now === back) return;
      back = now;
      modal.overlay.classList.toggle('reconnected', now);
      icon.innerHTML = now ? wifiIcon : wifiOffIcon;
    },
  };
}
