// A small ripple where a finger lands on the field: the tap is seen to have been taken. Only
// taps on the 3D view; the HUD's buttons answer for themselves.
import { el } from './dom';

/** How long a ripple lives (ms); its CSS animation lasts as long. */
const LIFE_MS = 450;
/** Ripples on screen at most: a drumming finger does not pile them up. */
const MAX_RIPPLES = 4;

export function watchTaps(stage: HTMLElement, effects: HTMLElement): void {
  const ripples: HTMLElement[] = [];
  stage.addEventListener('pointerdown', (e) => {
    if ((e.target as HTMLElement).id !== 'scene') return;
    while (ripples.length >= MAX_RIPPLES) ripples.shift()!.remove();
    const box = effects.getBoundingClientRect();
    const r = el('div', 'ripple', effects);
    r.style.left = `${(e.clientX - box.left).toFixed(0)}px`;
    r.style.top = `${(e.clientY - box.top).toFixed(0)}px`;
    ripples.push(r);
    setTimeout(() => {
      r.remove();
      const at = ripples.indexOf(r);
      if (at >= 0) ripples.splice(at, 1);
    }, LIFE_MS);
  }, { capture: true, passive: true });
}
