import { el, setShown, setText, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';

/** The level row: "Level N" beside its bar (never over it), and the frame-rate label at the end. */
export function createLevelBarPanel(row: HTMLElement, store: WidgetStore): Panel {
  store.claim('LevelPanel', 'LevelBar', 'LevelText', 'FPSText');
  const text = el('div', 'leveltext', row);
  text.dataset.widget = 'LevelText';
  const bar = el('div', 'levelbar', row);
  bar.dataset.widget = 'LevelBar';
  const fill = el('div', 'fill', bar);
  const fps = el('div', 'fps', row);
  fps.dataset.widget = 'FPSText';
  let shownFill = -1;
  return {
    update(s) {
      setShown(text, s.shown('LevelText'));
      setText(text, s.label('LevelText') ?? '');
      setShown(bar, s.shown('LevelBar'));
      const f = Math.max(0, Math.min(1, s.get('LevelBar')?.fill ?? 0));
      if (Math.abs(f - shownFill) > 0.001) {
        shownFill = f;
        fill.style.width = `${(f * 100).toFixed(1)}%`;
      }
      setShown(fps, s.shown('FPSText'));
      setText(fps, s.label('FPSText') ?? '');
      row.classList.toggle('empty', !s.shown('LevelPanel') && !s.shown('FPSText'));
    },
  };
}
