import { el, setShown, type Panel } from './dom';
import { handIcon } from './icons';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** The tutorial hands: a tap hint over the play area and hands pointing at the buttons to try.
 *  The core shows and hides them; the page puts each at its target and draws one at a time (see
 *  `choose`), the lessons in the order the game teaches them. */
const HANDS: [hand: string, target: string | null][] = [
  [Widget.TutHandAddJuggle, Widget.ButtonAddJuggle],
  [Widget.TutHandMerge, Widget.ButtonMerge],
  [Widget.TutHandAddStyle, Widget.ButtonAddKickStyle],
  [Widget.TutHandHeadKick, Widget.StyleSlot1],
  [Widget.BuyFloorHand, Widget.BuyFloorButton],
  [Widget.ShopHand, Widget.ShopButton],
  [Widget.BonusHand, Widget.ButBonus],
  [Widget.TapHand, null],
];

/** Taps on the play area after which the tap hint has been learnt: it fades out for good, in
 *  FADE_MS. */
const TAPS_LEARNT = 6;
const FADE_MS = 800;

const SIZE = 48;
/** Hands are re-aimed this often (ms); between times they keep their place. */
const AIM_MS = 120;

interface Hand {
  hand: HTMLElement;
  name: string;
  target: string | null;
  aimed: boolean;
  /** The element pointed at, looked up once (again if it leaves the page). */
  element: HTMLElement | null;
  /** Whether that element was laid out (not inside a hidden panel) when last read. */
  laidOut: boolean;
}

interface Box { left: number; top: number; right: number; bottom: number; }

function overlapArea(a: Box, b: Box): number {
  const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
  const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

/** Where a hand pointing at `a` goes inside `box` (both in page pixels): its finger on the
 *  target's lower part with the hand below, or on its upper part with the hand above (mirrored),
 *  whichever covers less of the other controls (`others`); below when both are clear. Always
 *  inside the box; the result is relative to it. */
export function aimAt(a: Box, box: Box, others: readonly Box[] = []): { left: number; top: number; flip: boolean } {
  const width = box.right - box.left;
  const height = box.bottom - box.top;
  const cx = (a.left + a.right) / 2 - box.left;
  const left = Math.max(0, Math.min(width - SIZE, cx - SIZE * 0.4));
  const place = (flip: boolean) => {
    const top = flip ? a.top + (a.bottom - a.top) * 0.3 - box.top - SIZE : a.top + (a.bottom - a.top) * 0.7 - box.top;
    const clamped = Math.max(0, Math.min(height - SIZE, top));
    const at = { left: box.left + left, top: box.top + clamped, right: box.left + left + SIZE, bottom: box.top + clamped + SIZE };
    const cover = others.reduce((sum, o) => sum + overlapArea(at, o), 0) + (top !== clamped ? SIZE * SIZE : 0);
    return { left, top: clamped, flip, cover };
  };
  const below = place(false);
  const above = place(true);
  const best = above.cover < below.cover ? above : below;
  return { left: best.left, top: best.top, flip: best.flip };
}

export function createTutorialPanel(layer: HTMLElement, play: HTMLElement, store: WidgetStore): Panel {
  const root = layer.parentElement!;
  const hands: Hand[] = HANDS.map(([name, target]) => {
    store.claim(name);
    const hand = el('div', 'hand hidden' + (target ? '' : ' tap'), layer);
    hand.dataset.widget = name;
    if (target) hand.dataset.target = target;
    el('div', 'bob', hand).innerHTML = handIcon;
    return { hand, name, target, aimed: false, element: null, laidOut: false };
  });
  let aimedAt = 0;
  let taps = 0;
  let learntAt = Infinity;
  const tapHand = hands.find((h) => h.target === null)!;
  root.parentElement!.addEventListener('pointerdown', (e) => {
    if ((e.target as HTMLElement).id !== 'scene' || ++taps !== TAPS_LEARNT) return;
    tapHand.hand.classList.add('learnt');
    learntAt = performance.now();
  }, { capture: true, passive: true });
  const faded = (h: Hand, now: number) => h === tapHand && now - learntAt >= FADE_MS;
  /** The element a hand points at, looked up by name once. */
  const elementOf = (h: Hand): HTMLElement | null => {
    if (!h.element?.isConnected) h.element = h.target ? root.querySelector<HTMLElement>(`[data-widget="${h.target}"]`) : play;
    return h.element;
  };
  /** Which targets are laid out: reading it forces a layout, so it is read when a hand is
   *  re-aimed or the core shows, hides or enables a hand or its target, not every frame. */
  let readKey = -1;
  const readLayout = (s: WidgetStore, due: boolean) => {
    let key = 0;
    for (const h of hands) {
      const target = h.target ? elementOf(h) : null;
      key = key * 4 + (s.shown(h.name) ? 1 : 0) + (h.target && s.shown(h.target) && !(target instanceof HTMLButtonElement && target.disabled) ? 2 : 0);
    }
    if (!due && key === readKey) return;
    readKey = key;
    for (const h of hands) h.laidOut = s.shown(h.name) && (elementOf(h)?.offsetParent ?? null) !== null;
  };
  /** The element a hand points at, when it is laid out and the core shows it. */
  const targetOf = (s: WidgetStore, h: Hand): HTMLElement | null =>
    h.laidOut && (!h.target || s.shown(h.target)) ? h.element : null;
  /** The one hand to draw: of those the core shows, a lesson whose button can be pressed now,
   *  else the tap hint, else a lesson still out of reach; in list order within each. */
  const choose = (s: WidgetStore, now: number): Hand | null => {
    let best: Hand | null = null;
    let bestRank = Infinity;
    for (const h of hands) {
      if (!s.shown(h.name) || faded(h, now)) continue;
      const target = targetOf(s, h);
      if (!target) continue;
      const rank = h === tapHand ? 1 : target instanceof HTMLButtonElement && target.disabled ? 2 : 0;
      if (rank < bestRank) { best = h; bestRank = rank; }
    }
    return best;
  };
  const aim = (h: Hand, target: HTMLElement) => {
    const box = root.getBoundingClientRect();
    const a = target.getBoundingClientRect();
    if (a.width === 0 || a.height === 0) return false;
    // A hand covers neither another control nor the money.
    const others = [...root.querySelectorAll<HTMLElement>(`button[data-widget], [data-widget="${Widget.TotalMoneyText}"]`)]
      .filter((b) => b.offsetParent !== null && b.dataset.widget !== h.target).map((b) => b.getBoundingClientRect());
    const at = h.target ? aimAt(a, box, others) : { left: a.left - box.left + a.width / 2 - SIZE / 2, top: a.top - box.top + a.height * 0.62, flip: false };
    h.hand.style.transform = `translate(${at.left.toFixed(0)}px, ${at.top.toFixed(0)}px)`;
    h.hand.classList.toggle('flip', at.flip);
    return true;
  };
  return {
    update(s) {
      const now = performance.now();
      const due = now - aimedAt >= AIM_MS;
      readLayout(s, due);
      const chosen = choose(s, now);
      for (const h of hands) {
        if (h === chosen) continue;
        h.aimed = false;
        setShown(h.hand, false);
      }
      if (chosen && (!chosen.aimed || due)) {
        chosen.aimed = aim(chosen, chosen.element!);
        setShown(chosen.hand, chosen.aimed);
      }
      if (due) aimedAt = now;
    },
  };
}
