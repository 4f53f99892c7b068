// The HTML HUD over the 3D view: the core's widgets by name, one module per panel. A click on
// an HTML button goes back to the core as a click on the widget of the same name.
//
// The HUD is a column of bands that cannot overlap: the top bar, the save notice, the level row, the play area,
// the kick-style slots, the rewarded offers, the upgrades and the banner's reserved height. Only
// the play area lets taps through to the 3D view; modal panels and hands sit above the bands.
import { Widget, type ServicesView, type WidgetState } from '../core/View';
import { createBonusPanel } from './bonus';
import { el, type Click, type Panel } from './dom';
import { createFloorsPanel } from './floors';
import { createLevelBarPanel } from './levelBar';
import { createMoneyPanel } from './money';
import { createNoConnectionPanel } from './noConnection';
import { createOthersPanel } from './others';
import { createPatternTitlePanel } from './patternTitle';
import { createRewardedPanel } from './rewarded';
import { watchTaps } from './ripple';
import { createSettingsPanel } from './settings';
import { createShopPanel } from './shop';
import { createSkyscraperPicturePanel } from './skyscraperPicture';
import { createSpeedMeterPanel } from './speedMeter';
import { createStyleSlotsPanel } from './styleSlots';
import { createTopBarButtons } from './topBar';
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

/** The HUD's bands, top to bottom. */
export interface Bands {
  top: HTMLElement;
  /** Under the top bar: the save notice, empty (and taking no room) while saves succeed. */
  notice: HTMLElement;
  level: HTMLElement;
  play: HTMLElement;
  slots: HTMLElement;
  rewarded: HTMLElement;
  upgrades: HTMLElement;
  banner: HTMLElement;
  /** Over the bands but under every control: bursts and ripples never hide a caption. */
  effects: HTMLElement;
  /** Above the bands: modal panels, hands, toasts. */
  layer: HTMLElement;
  /** Above the services' screens too: what stops play until it goes. */
  blocking: HTMLElement;
}

function createBands(root: HTMLElement): Bands {
  const column = el('div', 'bands', root);
  const band = (name: string) => {
    const b = el('div', `band band-${name}`, column);
    b.dataset.band = name;
    return b;
  };
  return {
    top: band('top'), notice: band('notice'), level: band('level'), play: band('play'), slots: band('slots'), rewarded: band('rewarded'),
    upgrades: band('upgrades'), banner: band('banner'), effects: el('div', 'effects', column), layer: el('div', 'layer', root),
    blocking: el('div', 'layer blocking', root),
  };
}

export class Hud {
  readonly store = new WidgetStore();
  readonly bands: Bands;
  private readonly panels: Panel[];
  private reachable = true;

  constructor(root: HTMLElement, click: Click) {
    const s = this.store;
    const b = (this.bands = createBands(root));
    s.claim(Widget.Canvas, Widget.Main, Widget.TutHands, Widget.TitleTopPos, Widget.TitleMidPos);
    this.panels = [
      createTopBarButtons(b.top, s, click),
      createMoneyPanel(b.top, s),
      createLevelBarPanel(b.level, s),
      createSpeedMeterPanel(b.play, s),
      createSkyscraperPicturePanel(b.play, s),
      createPatternTitlePanel(b.play, s),
      createBonusPanel(b.play, s, click),
      createFloorsPanel(b.play, s, click),
      createStyleSlotsPanel(b.slots, s, click),
      createRewardedPanel(b.rewarded, s, click),
      createUpgradesPanel(b.upgrades, s, click),
      createShopPanel(b.layer, s, click),
      createSettingsPanel(b.layer, s, click),
      createNoConnectionPanel(b.blocking, s, () => this.reachable),
      createOthersPanel(b.play, click, insideClaimed),
      // Last: the hands aim at where the panels above were just laid out.
      createTutorialPanel(b.layer, b.play, s),
    ];
    watchTaps(root.parentElement!, b.effects);
  }

  /** Takes the frame's widget diff, what the services report and the money held, and syncs the panels. */
  update(diff: readonly WidgetState[], services?: ServicesView, money?: number): void {
    if (services) this.reachable = services.reachable;
    if (money !== undefined) this.store.money = money;
    this.store.apply(diff);
    for (const p of this.panels) p.update(this.store);
  }
}
