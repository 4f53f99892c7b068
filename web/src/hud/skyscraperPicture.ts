import { el, setShown, type Panel } from './dom';
import { findWidget } from './subtree';
import type { WidgetStore } from './WidgetStore';

/** The skyscraper picture: how many of the 20 floors are owned, as a filling tower. */
export function createSkyscraperPicturePanel(hud: HTMLElement, store: WidgetStore): Panel {
  store.claim('SkyscraperImage');
  const panel = el('div', 'panel skyscraper', hud);
  panel.dataset.widget = 'SkyscraperImage';
  const fill = el('div', 'fill', panel);
  return {
    update(s) {
      const picture = s.has('SkyscraperImage') ? 'SkyscraperImage' : findWidget(s, /Sky[Ss]craper(Image|Picture)/);
      setShown(panel, !!picture && s.shown(picture));
      const slider = findWidget(s, /Sky[Ss]craper(Slider|Fill)/);
      if (slider) s.claim(slider);
      const f = slider ? s.get(slider)!.fill : 0;
      fill.style.height = `${Math.max(0, Math.min(1, f)) * 100}%`;
    },
  };
}
