import { el, setShown, setText, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** The level row: "Level N" beside its bar (never over it), and the frame-rate label at the end. */
export function createLevelBarPanel(row: HTMLElement, store: WidgetStore): Panel {
  store.claim(Widget.LevelPanel, Widget.LevelBar, Widget.LevelText, Widget.FPSText);
  const text = el('div', 'leveltext', row);
  text.dataset.widget = Widget.LevelText;
  const bar = el('div', 'levelbar', row);
  bar.dataset.widget = Widget.LevelBar;
  const fill = el('div', 'fill', bar);
  const fps = el('div', 'fps', row);
  fps.dataset.widget = Widget.FPSText;
  let shownFill = -1;
  return {
    update(s) {
      setShown(text, s.shown(Widget.LevelText));
      setText(text, s.label(Widget.LevelText) ?? '');
      setShown(bar, s.shown(Widget.LevelBar));
      const f = Math.max(0, Math.min(1, s.get(Widget.LevelBar)?.fill ?? 0));
      if (Math.abs(f - shownFill) > 0.001) {
        shownFill = f;
        fill.style.width = `${(f * 100).toFixed(1)}%`;
      }
      setShown(fps, s.shown(Widget.FPSText));
      setText(fps, s.label(Widget.FPSText) ?? '');
      row.classList.toggle('empty', !s.shown(Widget.LevelPanel) && !s.shown(Widget.FPSText));
    },
  };
}
