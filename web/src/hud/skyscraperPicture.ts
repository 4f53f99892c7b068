import { el, setShown, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';
import { bandColour } from '../components/bands';
import { Widget, WidgetSeries } from '../core/View';

const ICONS = WidgetSeries.CompanyIcon;
const LOGOS = WidgetSeries.CompanyLogo;
const FLOORS = ICONS.length;
/** The picture the core gives a floor not yet owned. */
const NOT_OWNED = 'QuestionMark';

/** The skyscraper picture: one band per floor the core shows (owned floors lit, the next one
 *  a dashed outline), the current floor highlighted, the roof on top. */
export function createSkyscraperPicturePanel(play: HTMLElement, store: WidgetStore): Panel {
  store.claim(Widget.SkyscraperImage, Widget.Icons, Widget.SkyScraperSlider, Widget.TopPart, ...ICONS, ...LOGOS);
  const panel = el('div', 'skyscraper', play);
  panel.dataset.widget = Widget.SkyscraperImage;
  const tower = el('div', 'tower', panel);
  // The tower stacks bottom up (a reversed column): floor 1 first, the roof last.
  // Each floor in its band's colour, as the floors themselves are drawn.
  const bands = Array.from({ length: FLOORS }, (_, i) => {
    const b = el('div', 'floorband hidden', tower);
    b.style.setProperty('--band', bandColour(i + 1));
    return b;
  });
  const roof = el('div', 'roof', tower);
  const count = el('div', 'count', panel);
  return {
    update(s) {
      const shown = s.shown(Widget.SkyscraperImage);
      setShown(panel, shown);
      if (!shown) return;
      let owned = 0;
      for (let i = 0; i < FLOORS; i++) {
        const icon = ICONS[i];
        const on = s.shown(icon);
        const has = on && s.get(LOGOS[i])?.sprite !== NOT_OWNED;
        if (has) owned++;
        const b = bands[i];
        setShown(b, on);
        b.classList.toggle('owned', has);
        b.classList.toggle('current', on && !!s.get(icon)?.animatorActive);
      }
      setShown(roof, s.shown(Widget.TopPart));
      const text = `${owned}/${FLOORS}`;
      if (count.textContent !== text) count.textContent = text;
    },
  };
}
