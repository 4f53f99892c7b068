import { el, setShown, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';

/** The speed meter: its fill shows the tap boost. */
export function createSpeedMeterPanel(hud: HTMLElement, store: WidgetStore): Panel {
  store.claim('SpeedSlider');
  const panel = el('div', 'panel speed', hud);
  panel.dataset.widget = 'SpeedSlider';
  el('div', 'label', panel).textContent = 'SPEED';
  const fill = el('div', 'fill', panel);
  let shownFill = -1;
  return {
    update(s) {
      const w = s.get('SpeedSlider');
      setShown(panel, s.shown('SpeedSlider'));
      const f = Math.max(0, Math.min(1, w?.fill ?? 0));
      if (Math.abs(f - shownFill) > 0.001) {
        shownFill = f;
        fill.style.height = `${(f * 100).toFixed(1)}%`;
        panel.dataset.fill = f.toFixed(3);
      }
    },
  };
}
