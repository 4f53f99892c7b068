import { el, setShown, type Click, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

const SLOTS = [Widget.StyleSlot0, Widget.StyleSlot1, Widget.StyleSlot2, Widget.StyleSlot3, Widget.StyleSlot4];
const NAMES = ['Kick', 'Head', 'Knee', 'Floor', 'Bicycle'];

/** True when the core tints the slot as the chosen one: it tints the chosen slot green and the
 *  others white, so a slot whose red is well below its green is the one. */
export function isChosenTint(color: readonly number[]): boolean {
  return color[1] > 0.5 && color[0] < 0.5 && color[3] > 0.5;
}

/** The kick-style slots, a row of their own above the upgrades: one per unlocked style, the
 *  chosen one highlighted; a click chooses that style. */
export function createStyleSlotsPanel(band: HTMLElement, store: WidgetStore, click: Click): Panel {
  store.claim(Widget.StyleSlot, ...SLOTS, Widget.SlotFoot);
  const panel = el('div', 'styles', band);
  panel.dataset.widget = Widget.StyleSlot;
  const slots = SLOTS.map((name, i) => {
    const b = el('button', 'slot', panel);
    b.type = 'button';
    b.dataset.widget = name;
    el('span', 'dot', b);
    el('span', 'name', b).textContent = NAMES[i];
    b.addEventListener('click', (e) => { e.stopPropagation(); click(name); });
    return b;
  });
  return {
    update(s) {
      const shown = s.shown(Widget.StyleSlot);
      setShown(panel, shown);
      band.classList.toggle('empty', !shown);
      if (!shown) return;
      slots.forEach((b, i) => {
        const w = s.get(SLOTS[i]);
        setShown(b, s.shown(SLOTS[i]));
        b.disabled = !!w && w.button && !w.interactable;
        const chosen = !!w && isChosenTint(w.color);
        b.classList.toggle('current', chosen);
        b.setAttribute('aria-pressed', String(chosen));
      });
    },
  };
}
