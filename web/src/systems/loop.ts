// The frame loop: reads the frame time once, hands it to each updatable in order.

export interface Updatable { tick(delta: number): void; }

/** Longest frame handed on: after a stall the game runs one long frame, not a burst. */
const MAX_DELTA = 0.1;

export class Loop {
  readonly updatables: Updatable[] = [];
  private handle = 0;
  private last = -1;

  /** Runs the first frame at once (the page waits for nothing to show it), then one per
   *  animation frame. */
  start(): void {
    const frame = (now: number) => {
      this.handle = requestAnimationFrame(frame);
      const delta = this.last < 0 ? 1 / 60 : Math.min(MAX_DELTA, Math.max(0, (now - this.last) / 1000));
      this.last = now;
      for (const u of this.updatables) u.tick(delta);
    };
    frame(performance.now());
  }

  stop(): void {
    cancelAnimationFrame(this.handle);
    this.last = -1;
  }
}
