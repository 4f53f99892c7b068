import { el, setShown, type Click, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';

const SLOTS = ['StyleSlot0', 'StyleSlot1', 'StyleSlot2', 'StyleSlot3', 'StyleSlot4'];
const NAMES = ['Kick', 'Head', 'Knee', 'Floor', 'Bicycle'];

/** The kick-style slots: one per unlocked style; a click chooses that style. */
export function createStyleSlotsPanel(hud: HTMLElement, store: WidgetStore, click: Click): Panel {
  store.claim('StyleSlot', ...SLOTS, 'SlotFoot');
  const panel = el('div', 'panel styles', hud);
  panel.dataset.widget = 'StyleSlot';
  const slots = SLOTS.map((name, i) => {
    const b = el('button', 'slot', panel);
    b.type = 'button';
    b.dataset.widget = name;
    b.textContent = NAMES[i];
    b.addEventListener('click', (e) => { e.stopPropagation(); click(name); });
    return b;
  });
  return {
    update(s) {
      setShown(panel, s.shown('StyleSlot'));
      slots.forEach((b, i) => {
        const w = s.get(SLOTS[i]);
        setShown(b, s.shown(SLOTS[i]));
        b.disabled = !!w && w.button && !w.interactable;
        // The chosen style's slot is drawn at full colour, the others dimmed.
        b.classList.toggle('current', !!w && w.color[3] > 0.99 && w.color[0] > 0.99 && w.color[1] > 0.99);
      });
    },
  };
}
