// The HTML HUD over the 3D view: the core's widgets by name, one module per panel. A click on
// an HTML button goes back to the core as a click on the widget of the same name.
import type { WidgetState } from '../core/View';
import { createBonusPanel } from './bonus';
import { el, setShown, setText, type Click, type Panel } from './dom';
import { createFloorsPanel } from './floors';
import { createLevelBarPanel } from './levelBar';
import { createMoneyPanel } from './money';
import { createOthersPanel } from './others';
import { createOverlayPanel } from './overlayPanel';
import { createPatternTitlePanel } from './patternTitle';
import { createRewardedPanel } from './rewarded';
import { createSkyscraperPicturePanel } from './skyscraperPicture';
import { createSpeedMeterPanel } from './speedMeter';
import { createStyleSlotsPanel } from './styleSlots';
import { createTutorialPanel } from './tutorial';
import { createUpgradesPanel } from './upgrades';
import { WidgetStore } from './WidgetStore';

/** True when a claimed widget is above `name`: that panel draws it. */
function insideClaimed(store: WidgetStore, name: string): boolean {
  for (let w = store.get(name), depth = 0; w?.parent && depth < 32; depth++) {
    if (store.isClaimed(w.parent)) return true;
    w = store.get(w.parent);
  }
  return false;
}

export class Hud {
  readonly store = new WidgetStore();
  private readonly panels: Panel[];

  constructor(root: HTMLElement, click: Click) {
    const s = this.store;
    const fps = el('div', 'panel fps', root);
    s.claim('FPSText', 'Canvas', 'Main', 'TutHands', 'TitleTopPos', 'TitleMidPos');
    this.panels = [
      createMoneyPanel(root, s),
      createSpeedMeterPanel(root, s),
      createSkyscraperPicturePanel(root, s),
      createPatternTitlePanel(root, s),
      createLevelBarPanel(root, s),
      createStyleSlotsPanel(root, s, click),
      createRewardedPanel(root, s, click),
      createUpgradesPanel(root, s, click),
      createFloorsPanel(root, s, click),
      createBonusPanel(root, s, click),
      createOverlayPanel(root, s, click, { title: 'Shop', panel: 'Shop', opener: 'ShopButton', openerClass: 'shopbutton', openerText: 'Shop' }),
      createOverlayPanel(root, s, click, { title: 'Settings', panel: /^Settings(Panel|Window|Menu)?$/, opener: 'SettingsButton', openerClass: 'settingsbutton', openerText: '⚙' }),
      createOverlayPanel(root, s, click, { title: 'No connection', panel: /NoConnection|NoInternet|Offline/ }),
      createTutorialPanel(root, s),
      { update: (st) => { setShown(fps, st.shown('FPSText')); setText(fps, st.label('FPSText') ?? ''); } },
      createOthersPanel(root, click, insideClaimed),
    ];
  }

  /** Takes the frame's widget diff and syncs the panels. */
  update(diff: readonly WidgetState[]): void {
    this.store.apply(diff);
    for (const p of this.panels) p.update(this.store);
  }
}
