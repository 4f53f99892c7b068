import { el, setShown, setText, type Panel } from './dom';
import { findWidget } from './subtree';
import type { WidgetStore } from './WidgetStore';

/** The level bar: a fill and its caption. */
export function createLevelBarPanel(hud: HTMLElement, store: WidgetStore): Panel {
  const panel = el('div', 'panel levelbar hidden', hud);
  const fill = el('div', 'fill', panel);
  const text = el('div', 'text', panel);
  void store;
  return {
    update(s) {
      const bar = findWidget(s, /^Level(Bar|Fill|Slider)$/);
      const caption = findWidget(s, /^Level(Text|Label)$/);
      setShown(panel, !!bar && s.shown(bar));
      if (!bar) return;
      s.claim(bar);
      if (caption) s.claim(caption);
      panel.dataset.widget = bar;
      fill.style.width = `${Math.max(0, Math.min(1, s.get(bar)!.fill)) * 100}%`;
      setText(text, caption ? s.label(caption) ?? '' : '');
    },
  };
}
