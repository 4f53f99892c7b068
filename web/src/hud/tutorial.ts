import { el, setShown, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';

/** The tutorial hands: a tap hint over the play area and hands pointing at the buttons to try. */
const HANDS: [hand: string, target: string | null][] = [
  ['TapHand', null],
  ['TutHandAddJuggle', 'ButtonAddJuggle'],
  ['TutHandMerge', 'ButtonMerge'],
  ['TutHandAddStyle', 'ButtonAddKickStyle'],
  ['TutHandHeadKick', 'StyleSlot1'],
  ['BuyFloorHand', 'BuyFloorButton'],
  ['ShopHand', 'ShopButton'],
  ['BonusHand', 'ButBonus'],
];

// A pointing hand drawn inline: no image to download, no emoji font needed.
const HAND_SVG = '<svg viewBox="0 0 24 24" width="52" height="52"><path fill="#fff" stroke="#333" stroke-width="1.2" ' +
  'd="M9 2.5c1 0 1.8.8 1.8 1.8v6.4l.6-.1c.9-.1 1.7.5 1.9 1.3l.1.4.7-.1c.9-.1 1.7.5 1.9 1.3l.1.4.5-.1c1-.1 1.9.6 2 1.6l.4 3.6c.2 2.2-1.2 4.2-3.3 4.7l-2.4.6c-1.8.4-3.7-.3-4.8-1.8L4.3 16c-.6-.8-.4-1.9.4-2.4.7-.5 1.6-.4 2.3.2l.2.2V4.3c0-1 .8-1.8 1.8-1.8z"/></svg>';

export function createTutorialPanel(hud: HTMLElement, store: WidgetStore): Panel {
  const hands = HANDS.map(([name, target]) => {
    store.claim(name);
    const hand = el('div', 'panel hand' + (target ? '' : ' tap'), hud);
    hand.dataset.widget = name;
    hand.innerHTML = HAND_SVG;
    return { hand, name, target };
  });
  return {
    update(s) {
      for (const { hand, name, target } of hands) {
        const shown = s.shown(name);
        setShown(hand, shown);
        if (!shown || !target) continue;
        const aim = hud.querySelector<HTMLElement>(`[data-widget="${target}"]`);
        if (!aim) continue;
        const a = aim.getBoundingClientRect();
        const h = hud.getBoundingClientRect();
        hand.style.left = `${a.left - h.left + a.width / 2 - 28}px`;
        hand.style.top = `${a.top - h.top - 52}px`;
      }
    },
  };
}
