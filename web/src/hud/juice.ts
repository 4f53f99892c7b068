// Short celebrations the page adds to what the core reports: a burst of coins or confetti and a
// glow where a purchase, a merge or a new floor happened, and a toast when a rewarded ad's
// reward arrives. They only decorate; nothing here changes what the game does.
import { Widget, type SoundRequest, type View } from '../core/View';
import { el } from './dom';

/** Kept short and few so a busy frame stays cheap. */
const PIECES = 14;
const MAX_BURSTS = 4;
/** A reward arrives with the grant's sound, within this long of the ad closing (ms). */
const REWARD_WINDOW_MS = 2500;
const CONFETTI = ['#ff5252', '#ffd740', '#69f0ae', '#40c4ff', '#e040fb'];

/** A point of the effects layer. */
type At = [x: number, y: number];

export class Juice {
  /** Where the last button pressed was, taken at the press: a purchase can hide its button in
   *  the frame that reports it. */
  private lastPressed: At | null = null;
  private lastPressedName = '';
  private rewardedOpen = false;
  private rewardedClosedAt = -Infinity;
  private readonly bursts: HTMLElement[] = [];

  /** Bursts go to `effects` (under the controls), toasts to `layer` (over everything). */
  constructor(private readonly effects: HTMLElement, private readonly layer: HTMLElement, private readonly play: HTMLElement) {
    // Where the last press was: a purchase's burst comes out of its button.
    layer.parentElement!.addEventListener('click', (e) => {
      const b = (e.target as HTMLElement).closest<HTMLElement>('button[data-widget]');
      if (!b) return;
      this.lastPressed = this.from(b);
      this.lastPressedName = b.dataset.widget ?? '';
    }, { capture: true });
  }

  update(view: View): void {
    const ad = view.services.ad;
    if (ad?.format === 'rewarded') this.rewardedOpen = true;
    else if (this.rewardedOpen) {
      this.rewardedOpen = false;
      this.rewardedClosedAt = performance.now();
    }
    for (const s of view.sounds) this.onSound(s);
    // A rewarded skin equips without a sound: the shop's label tells of it.
    if (this.rewardPending()) for (const w of view.widgets) if (w.text === 'Equipped') { this.reward(); break; }
  }

  private onSound(s: SoundRequest): void {
    switch (s.clip) {
      case 'AddPop':
        if (this.rewardPending()) this.reward();
        // A new floor is the biggest purchase: it gets the biggest burst.
        else if (this.lastPressedName === Widget.BuyFloorButton) this.burst(this.lastPressed ?? this.from(this.play), 'confetti', 2);
        else this.burst(this.lastPressed ?? this.from(this.play), 'coin');
        this.lastPressed = null;
        this.lastPressedName = '';
        break;
      case 'MergeSound': this.burst(this.from(this.play), 'confetti'); break;
      case 'SoundFloorUp': this.burst(this.from(this.play), 'confetti'); break;
    }
  }

  private rewardPending(): boolean { return performance.now() - this.rewardedClosedAt < REWARD_WINDOW_MS; }

  private reward(): void {
    this.rewardedClosedAt = -Infinity;
    this.toast('Reward received!');
    this.burst(this.from(this.play), 'coin');
  }

  toast(text: string): void {
    const t = el('div', 'toast', this.layer);
    t.dataset.toast = '';
    t.textContent = text;
    setTimeout(() => t.remove(), 2300);
  }

  private from(e: HTMLElement): At {
    const box = this.effects.getBoundingClientRect();
    const r = (e.isConnected && e.offsetParent ? e : this.play).getBoundingClientRect();
    return [r.left - box.left + r.width / 2, r.top - box.top + r.height / 2];
  }

  private burst([x, y]: At, kind: 'coin' | 'confetti', size = 1): void {
    while (this.bursts.length >= MAX_BURSTS) this.bursts.shift()!.remove();
    const b = el('div', size > 1 ? 'burst big' : 'burst', this.effects);
    b.style.left = `${x}px`;
    b.style.top = `${y}px`;
    el('div', 'glow', b);
    const pieces = PIECES * size;
    for (let i = 0; i < pieces; i++) {
      const p = el('i', kind, b);
      const angle = (i / pieces) * Math.PI * 2 + Math.random() * 0.4;
      const r = (40 + Math.random() * 50) * size;
      p.style.setProperty('--dx', `${(Math.cos(angle) * r).toFixed(0)}px`);
      p.style.setProperty('--dy', `${(Math.sin(angle) * r - 30).toFixed(0)}px`);
      p.style.setProperty('--r', `${Math.round(Math.random() * 540)}deg`);
      if (kind === 'confetti') p.style.background = CONFETTI[i % CONFETTI.length];
    }
    this.bursts.push(b);
    setTimeout(() => {
      b.remove();
      const at = this.bursts.indexOf(b);
      if (at >= 0) this.bursts.splice(at, 1);
    }, 800 * size);
  }
}
