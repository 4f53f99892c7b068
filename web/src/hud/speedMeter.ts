import { el, setShown, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** The speed meter: its fill shows the tap boost; the label sits above the bar, not inside it. */
export function createSpeedMeterPanel(play: HTMLElement, store: WidgetStore): Panel {
  store.claim(Widget.SpeedSlider);
  const panel = el('div', 'speed', play);
  panel.dataset.widget = Widget.SpeedSlider;
  el('div', 'label', panel).textContent = 'SPEED';
  const bar = el('div', 'bar', panel);
  const fill = el('div', 'fill', bar);
  let shownFill = -1;
  return {
    update(s) {
      const w = s.get(Widget.SpeedSlider);
      setShown(panel, s.shown(Widget.SpeedSlider));
      const f = Math.max(0, Math.min(1, w?.fill ?? 0));
      if (Math.abs(f - shownFill) > 0.001) {
        shownFill = f;
        fill.style.height = `${(f * 100).toFixed(1)}%`;
        panel.dataset.fill = f.toFixed(3);
        panel.classList.toggle('hot', f > 0.6);
      }
    },
  };
}
