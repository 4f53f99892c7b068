// The frame's timings over the last frames, the page's one record of them: the developer
// console and the tests read means and medians of the same samples.

/** Frames the figures cover. */
const WINDOW = 240;

/** One figure's last WINDOW values. */
class Samples {
  private readonly values = new Float64Array(WINDOW);
  private readonly sorted = new Float64Array(WINDOW);
  private count = 0;
  add(v: number): void { this.values[this.count++ % WINDOW] = v; }
  clear(): void { this.count = 0; }
  get size(): number { return Math.min(this.count, WINDOW); }
  mean(): number {
    const n = this.size;
    let sum = 0;
    for (let i = 0; i < n; i++) sum += this.values[i];
    return n ? sum / n : 0;
  }
  /** A median, which a preempted frame does not skew. */
  median(): number {
    const n = this.size;
    if (n === 0) return 0;
    const sorted = this.sorted.subarray(0, n);
    sorted.set(this.values.subarray(0, n));
    sorted.sort();
    return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
}

/** Milliseconds of one frame: the core's step (and reading its view), of which the game's own
 *  frame and the view write inside the core, and the whole frame (step, HUD, draw). */
export interface FrameFigures { step: number; core: number; view: number; frame: number; }

export class FrameTimes {
  private readonly step = new Samples();
  private readonly core = new Samples();
  private readonly view = new Samples();
  private readonly frame = new Samples();

  add(step: number, core: number, view: number, frame: number): void {
    this.step.add(step);
    this.core.add(core);
    this.view.add(view);
    this.frame.add(frame);
  }

  /** Starts the figures afresh (the frames' pace changed). */
  clear(): void {
    for (const s of [this.step, this.core, this.view, this.frame]) s.clear();
  }

  means(): FrameFigures & { frames: number } {
    return { step: this.step.mean(), core: this.core.mean(), view: this.view.mean(), frame: this.frame.mean(), frames: this.step.size };
  }

  medians(): FrameFigures {
    return { step: this.step.median(), core: this.core.median(), view: this.view.median(), frame: this.frame.median() };
  }
}
