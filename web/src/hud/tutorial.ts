import { el, setShown, type Panel } from './dom';
import type { WidgetStore } from './WidgetStore';

/** The tutorial hands: a tap hint over the play area and hands pointing at the buttons to try. */
const HANDS: [hand: string, target: string | null][] = [
  ['TapHand', null],
  ['TutHandAddJuggle', 'ButtonAddJuggle'],
  ['TutHandMerge', 'ButtonMerge'],
  ['TutHandAddStyle', 'ButtonAddKickStyle'],
  ['TutHandHeadKick', 'StyleSlot1'],
];

export function createTutorialPanel(hud: HTMLElement, store: WidgetStore): Panel {
  const hands = HANDS.map(([name, target]) => {
    store.claim(name);
    const hand = el('div', 'panel hand' + (target ? '' : ' tap'), hud);
    hand.dataset.widget = name;
    hand.textContent = '👆';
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
