import { el, setShown, setText, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';

/** The pattern's title: it drops from the top to the middle of the screen when a pattern starts. */
export function createPatternTitlePanel(hud: HTMLElement, store: WidgetStore): Panel {
  store.claim('PatternTitle', 'PatternText', 'TitleTopPos', 'TitleMidPos');
  const title = el('div', 'panel pattern', hud);
  title.dataset.widget = 'PatternText';
  return {
    update(s) {
      const shown = s.shown('PatternText');
      setShown(title, shown);
      setText(title, s.label('PatternText') ?? '');
      const y = s.get('PatternTitle')?.position[1] ?? 700;
      const top = s.get('TitleTopPos')?.position[1] ?? 700;
      const mid = s.get('TitleMidPos')?.position[1] ?? 300;
      // From the top position (12 % from the top) down to the middle one (40 %).
      const k = top === mid ? 0 : Math.max(0, Math.min(1, (top - y) / (top - mid)));
      title.style.top = `${12 + 28 * k}%`;
    },
  };
}
