import { el, setShown, setText, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** The pattern's title: it drops from the top of the play area to its middle when a pattern
 *  starts. It runs between the side columns and shrinks its type rather than lose a letter. */
export function createPatternTitlePanel(play: HTMLElement, store: WidgetStore): Panel {
  store.claim(Widget.PatternTitle, Widget.PatternText, Widget.TitleTopPos, Widget.TitleMidPos);
  const title = el('div', 'pattern', play);
  title.dataset.widget = Widget.PatternText;
  const text = el('span', 'text', title);
  let fitted = '';
  let drop = -1;
  return {
    update(s) {
      const label = s.label(Widget.PatternText) ?? '';
      const shown = s.shown(Widget.PatternText) && label !== '';
      setShown(title, shown);
      if (!shown) return;
      setText(text, label);
      const y = s.get(Widget.PatternTitle)?.position[1] ?? 0;
      const top = s.get(Widget.TitleTopPos)?.position[1] ?? 0;
      const mid = s.get(Widget.TitleMidPos)?.position[1] ?? 0;
      const k = top === mid ? 0 : Math.max(0, Math.min(1, (top - y) / (top - mid)));
      if (Math.abs(k - drop) >= 0.0005) {
        drop = k;
        title.style.setProperty('--drop', k.toFixed(3));
      }
      if (label.length > fitted.length || !label.startsWith(fitted)) {
        // Measured only when the text grows: typing adds a letter every few frames.
        fitted = label;
        text.style.fontSize = '';
        const room = title.clientWidth;
        const need = text.scrollWidth;
        if (need > room && room > 0) text.style.fontSize = `${Math.floor(parseFloat(getComputedStyle(text).fontSize) * room / need)}px`;
      } else if (label.length < fitted.length) {
        fitted = label;
      }
    },
  };
}
