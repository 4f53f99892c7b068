import { el, setShown, setText, type Click, type Panel } from './dom';
import { Modal } from './modal';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** The settings switches: the core's label beside a switch, the switch's marker (shown while
 *  the feature is off) giving its state, the background drawn in the core's colour. */
const SWITCHES: [label: string, button: string, offMarker: string, knob: string][] = [
  [Widget.SoundLabel, Widget.SoundSwitch, Widget.SoundDeactive, Widget.SoundHandle],
  [Widget.VibrationLabel, Widget.VibrationSwitch, Widget.VibrationDeactive, Widget.VibrationHandle],
];

function css(color: readonly number[]): string {
  const c = (v: number) => Math.round(Math.max(0, Math.min(1, v)) * 255);
  return `rgb(${c(color[0])} ${c(color[1])} ${c(color[2])})`;
}

export function createSettingsPanel(layer: HTMLElement, store: WidgetStore, click: Click): Panel {
  store.claim(Widget.SettingsPanel, Widget.SettingsWindow, Widget.SettingsTitle, Widget.SettingsCloseButton, Widget.SettingsCloseLabel);
  const modal = new Modal(layer, Widget.SettingsPanel, 'settings', click, Widget.SettingsCloseButton);
  const rows = SWITCHES.map(([label, button, marker, knob]) => {
    store.claim(label, button, marker, knob);
    const row = el('label', 'setting', modal.body);
    const text = el('span', 'label', row);
    const sw = el('button', 'switch', row);
    sw.type = 'button';
    sw.dataset.widget = button;
    sw.setAttribute('role', 'switch');
    el('span', 'knob', sw);
    sw.addEventListener('click', (e) => { e.stopPropagation(); e.preventDefault(); click(button); });
    return { label, button, marker, text, sw };
  });
  // The page's own settings (moving progress, hud/saveCode.ts) fill this slot.
  el('div', 'setting-slot', modal.body).dataset.slot = 'progress';
  return {
    update(s) {
      const open = s.shown(Widget.SettingsPanel);
      modal.sync(s, open, s.label(Widget.SettingsTitle) ?? 'Settings');
      if (!open) return;
      for (const r of rows) {
        setText(r.text, s.label(r.label) ?? '');
        setShown(r.sw, s.shown(r.button));
        r.sw.disabled = !s.get(r.button)?.interactable;
        const on = !s.get(r.marker)?.active;
        r.sw.classList.toggle('on', on);
        r.sw.setAttribute('aria-checked', String(on));
        const color = s.get(r.button)?.color;
        if (color) r.sw.style.backgroundColor = css(color);
      }
    },
  };
}
