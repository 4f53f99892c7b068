import { el, setShown, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';

/** The skyscraper picture: the floors owned out of 20, as a filling tower with its roof. */
export function createSkyscraperPicturePanel(hud: HTMLElement, store: WidgetStore): Panel {
  store.claim('SkyscraperImage', 'Icons', 'SkyScraperSlider', 'TopPart');
  const panel = el('div', 'panel skyscraper', hud);
  panel.dataset.widget = 'SkyscraperImage';
  const fill = el('div', 'fill', panel);
  return {
    update(s) {
      setShown(panel, s.shown('SkyscraperImage'));
      const f = s.get('SkyScraperSlider')?.fill ?? 0;
      fill.style.height = `${Math.max(0, Math.min(1, f)) * 100}%`;
    },
  };
}
