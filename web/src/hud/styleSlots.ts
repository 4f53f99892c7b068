import { el, setShown, setText, syncButton, widgetButton, type Click, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';

const SLOTS = ['StyleSlot0', 'StyleSlot1', 'StyleSlot2', 'StyleSlot3', 'StyleSlot4'];
const NAMES = ['Kick', 'Head', 'Knee', 'Floor', 'Bicycle'];

/** The kick-style slots (one per unlocked style) and the button that unlocks the next style. */
export function createStyleSlotsPanel(hud: HTMLElement, store: WidgetStore, click: Click): Panel {
  store.claim('StyleSlot', ...SLOTS, 'ButtonAddKickStyle', 'AddKickStyleText');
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
  const add = widgetButton('ButtonAddKickStyle', 'add', panel, click);
  const caption = el('span', 'caption', add);
  caption.textContent = '+ Style';
  const price = el('span', 'price', add);
  return {
    update(s) {
      setShown(panel, s.shown('StyleSlot') || SLOTS.some((n) => s.shown(n)));
      slots.forEach((b, i) => {
        const w = s.get(SLOTS[i]);
        setShown(b, s.shown(SLOTS[i]));
        b.disabled = !!w && w.button && !w.interactable;
        // A dimmed slot colour marks the styles not chosen.
        b.classList.toggle('current', !!w && w.color[3] > 0.99 && w.color[0] > 0.99 && w.color[1] > 0.99);
      });
      syncButton(add, s, 'ButtonAddKickStyle', price, s.has('AddKickStyleText') ? 'AddKickStyleText' : undefined);
      if (!s.has('AddKickStyleText')) setText(price, '');
    },
  };
}
