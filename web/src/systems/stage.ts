// What the scene reads of the page's layout, kept apart from three.js: the page reads it where
// the scene is drawn in a worker, which has no document.
import type { ScreenBox } from '../components/moneyText';
import type { View } from '../core/View';

/** The HUD's controls, which money texts never pass under; read every CONTROLS_FRAMES frames,
 *  as reading them forces a layout (and so is the play area's place). */
export const CONTROLS_FRAMES = 15;
const CONTROLS = '#hud [data-band] button, #hud [data-band="play"] [data-widget]';

/** Where the HUD's controls on `stage` are, CSS pixels from `canvas`'s top left (reading them
 *  forces a layout). */
export function readControls(stage: HTMLElement, canvas: Element): ScreenBox[] {
  const origin = canvas.getBoundingClientRect();
  return [...stage.querySelectorAll<HTMLElement>(CONTROLS)].filter((e) => e.offsetParent !== null).map((e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left - origin.left, top: r.top - origin.top, right: r.right - origin.left, bottom: r.bottom - origin.top };
  }).filter((b) => b.right > b.left && b.bottom > b.top);
}

/** Where the middle of the play area is, pixels from the stage's top (reading it forces a layout). */
export function middleOf(play: HTMLElement): number { return play.offsetTop + play.offsetHeight / 2; }

/** What the world drew last frame, for the tests and the developer console. */
export interface SceneCounts {
  jugglers: number; players: number; balls: number; floors: number; fires: number;
  moneyTexts: number;   // money texts the core reports
  moneyShown: number;   // of which drawn
}

export const noCounts = (): SceneCounts => ({ jugglers: 0, players: 0, balls: 0, floors: 0, moneyTexts: 0, moneyShown: 0, fires: 0 });

/** The 3D scene as the frame loop sees it, drawn on the main thread (World) or in a worker
 *  (WorkerWorld). */
export interface DrawnScene {
  readonly counts: SceneCounts;
  /** Device pixels a CSS pixel the scene is drawn with now. */
  readonly pixelRatio: number;
  /** Frames drawn, and the draw calls they made. */
  readonly framesDrawn: number;
  readonly drawCalls: number;
  /** Where the drawn money texts are, CSS pixels from the canvas's top left. */
  moneyBoxes(): ScreenBox[];
  /** One frame of what the core reported; `render` false only follows it. A worker may skip
   *  drawing a frame while it draws the one before, unless `surely`. */
  draw(view: View, delta: number, render: boolean, surely?: boolean): void;
  /** The HUD's play area, which the camera frames, once the HUD is built. */
  setPlay(play: HTMLElement): void;
  /** Settles once what `draw` was handed has been drawn and the figures above follow it. */
  settled(): Promise<void>;
}

// A frame's objects travel to the scene's worker with their numbers packed in one buffer handed
// over whole (copying it costs next to nothing, where cloning hundreds of small objects cost the
// main thread a millisecond and more a frame on a slow phone), and their strings only where one
// changed since the object was last posted.

/** Numbers per object in the buffer. */
export const OBJECT_WORDS = 27;
/** Strings per object: name, mesh, material, state, last trigger, text. */
export const OBJECT_STRINGS = 6;

export interface PackedObjects {
  count: number;
  numbers: Float64Array;
  /** Per object whose strings changed: its index, then its STRINGS strings. */
  strings: (number | string | null)[];
}
