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
  /** One frame of what the core reported; `render` false only follows it. */
  draw(view: View, delta: number, render: boolean): void;
  /** The HUD's play area, which the camera frames, once the HUD is built. */
  setPlay(play: HTMLElement): void;
  /** Settles once what `draw` was handed has been drawn and the figures above follow it. */
  settled(): Promise<void>;
}
