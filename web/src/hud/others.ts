import { el, setShown, setText, type Click, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';

/** Every shown button no panel draws, so a new core button is usable before it gets a look. */
export function createOthersPanel(hud: HTMLElement, click: Click, isInsidePanel: (store: WidgetStore, name: string) => boolean): Panel {
  const panel = el('div', 'panel others', hud);
  const buttons = new Map<string, HTMLButtonElement>();
  return {
    update(s) {
      // A widget comes, or becomes a button, in a frame's diff: only those are looked at.
      for (const name of s.changed) {
        const w = s.get(name);
        if (!w?.button || s.isClaimed(name) || buttons.has(name) || isInsidePanel(s, name)) continue;
        const b = el('button', 'hud-button', panel);
        b.type = 'button';
        b.dataset.widget = name;
        b.addEventListener('click', (e) => { e.stopPropagation(); click(name); });
        buttons.set(name, b);
      }
      for (const [name, b] of buttons) {
        if (!s.has(name) || s.isClaimed(name)) { b.remove(); buttons.delete(name); continue; }
        setShown(b, s.shown(name));
        b.disabled = !s.get(name)!.interactable;
        setText(b, s.label(name) || name);
      }
    },
  };
}
