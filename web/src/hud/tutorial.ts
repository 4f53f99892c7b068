import { el, setShown, type Panel } from './dom';
import { handIcon } from './icons';
import type { WidgetStore } from './WidgetStore';

/** The tutorial hands: a tap hint over the play area and hands pointing at the buttons to try.
 *  The core shows and hides them; the page puts each at its target. */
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

const SIZE = 48;
/** Hands are re-aimed this often (ms); between times they keep their place. */
const AIM_MS = 120;

interface Hand { hand: HTMLElement; name: string; target: string | null; aimed: boolean; }

/** Where a hand pointing at `a` goes inside `box`: its finger on the target's lower part, so
 *  the label stays readable, the hand below; above it, finger down, when there is no room below.
 *  Always inside the box. */
export function aimAt(a: DOMRect, box: DOMRect): { left: number; top: number; flip: boolean } {
  const cx = a.left + a.width / 2 - box.left;
  let top = a.top + a.height * 0.7 - box.top;
  let flip = false;
  if (top + SIZE > box.height) {
    top = a.top + a.height * 0.3 - box.top - SIZE;
    flip = true;
  }
  const left = Math.max(0, Math.min(box.width - SIZE, cx - SIZE * 0.4));
  return { left, top: Math.max(0, Math.min(box.height - SIZE, top)), flip };
}

export function createTutorialPanel(layer: HTMLElement, play: HTMLElement, store: WidgetStore): Panel {
  const root = layer.parentElement!;
  const hands: Hand[] = HANDS.map(([name, target]) => {
    store.claim(name);
    const hand = el('div', 'hand hidden' + (target ? '' : ' tap'), layer);
    hand.dataset.widget = name;
    el('div', 'bob', hand).innerHTML = handIcon;
    return { hand, name, target, aimed: false };
  });
  let aimedAt = 0;
  return {
    update(s) {
      const now = performance.now();
      const due = now - aimedAt >= AIM_MS;
      let box: DOMRect | null = null;
      for (const h of hands) {
        const shown = s.shown(h.name);
        if (!shown) {
          h.aimed = false;
          setShown(h.hand, false);
          continue;
        }
        if (h.aimed && !due) continue;
        box ??= root.getBoundingClientRect();
        const aim = h.target ? root.querySelector<HTMLElement>(`[data-widget="${h.target}"]`) : play;
        const a = aim?.getBoundingClientRect();
        // A target that is not laid out yet (hidden, or in a band still empty) is waited for.
        if (!a || a.width === 0 || a.height === 0 || (h.target && !s.shown(h.target))) {
          h.aimed = false;
          setShown(h.hand, false);
          continue;
        }
        const at = h.target ? aimAt(a, box) : { left: a.left - box.left + a.width / 2 - SIZE / 2, top: a.top - box.top + a.height * 0.62, flip: false };
        h.hand.style.transform = `translate(${at.left.toFixed(0)}px, ${at.top.toFixed(0)}px)`;
        h.hand.classList.toggle('flip', at.flip);
        h.aimed = true;
        setShown(h.hand, true);
      }
      if (due) aimedAt = now;
    },
  };
}
