// The drawing buffer's pixels a CSS pixel, lowered while frames run slow, as phone games do: the
// GPU's share of a frame grows with the pixels it fills, and a steady frame rate shows more than
// a sharper picture.

/** Frames judged together, or fewer when they take longer than WINDOW_MS (a page at a few
 *  frames a second reacts within seconds); one slow frame (a stall, a collection) changes
 *  nothing, and a window of fewer than MIN_FRAMES is not judged. */
const WINDOW = 60;
const WINDOW_MS = 2000;
const MIN_FRAMES = 6;
/** A frame slower than this (ms, under 40 FPS) is slow; two thirds of a window slow lowers. */
const SLOW_MS = 25;
const SLOW_SHARE = 2 / 3;
/** A window of frames all faster than this (ms, above 55 FPS) is fast. */
const FAST_MS = 18;
/** Fast windows in a row before the ratio climbs back; each drop doubles it, so a phone that
 *  is slow at the higher ratio settles at the lower one. */
const FAST_WINDOWS = 10;
const STEP = 0.5;

export class PixelRatio {
  /** The ratio to draw at now. */
  ratio: number;
  private readonly floor: number;
  private readonly ceiling: number;
  private frames = 0;
  private elapsed = 0;
  private slow = 0;
  private allFast = true;
  private fastWindows = 0;
  private fastNeeded = FAST_WINDOWS;

  /** `max` caps the ratio (`devicePixelRatio` above it is not drawn); it never goes below one
   *  device pixel a CSS pixel, nor below the device's own. */
  constructor(devicePixelRatio: number, max: number) {
    this.ceiling = Math.min(devicePixelRatio, max);
    this.floor = Math.min(devicePixelRatio, 1);
    this.ratio = this.ceiling;
  }

  /** Counts a drawn frame `intervalMs` after the previous one; true when the ratio changed. */
  frame(intervalMs: number): boolean {
    this.frames++;
    this.elapsed += intervalMs;
    if (intervalMs > SLOW_MS) this.slow++;
    if (intervalMs > FAST_MS) this.allFast = false;
    if (this.frames < WINDOW && this.elapsed < WINDOW_MS) return false;
    const judged = this.frames >= MIN_FRAMES;
    const slow = judged && this.slow >= this.frames * SLOW_SHARE;
    const fast = judged && this.allFast;
    this.frames = this.slow = this.elapsed = 0;
    this.allFast = true;
    if (slow) return this.lower();
    this.fastWindows = fast ? this.fastWindows + 1 : 0;
    return this.fastWindows >= this.fastNeeded && this.raise();
  }

  private lower(): boolean {
    this.fastWindows = 0;
    if (this.ratio <= this.floor) return false;
    this.ratio = Math.max(this.floor, this.ratio - STEP);
    this.fastNeeded *= 2;
    return true;
  }

  private raise(): boolean {
    this.fastWindows = 0;
    if (this.ratio >= this.ceiling) return false;
    this.ratio = Math.min(this.ceiling, this.ratio + STEP);
    return true;
  }
}
