// The scene drawn by a worker (sceneWorker.ts) on the page's canvas: the page's side of it. The
// frame loop treats it as it treats World; what the worker reports follows a frame or so later
// (`settled` waits for it). Should the worker fail, the scene is drawn on the main thread.
import type { ScreenBox } from './components/moneyText';
import type { View } from './core/View';
import type { FromScene, ToScene } from './sceneWorker';
import { CONTROLS_FRAMES, middleOf, noCounts, readControls, type DrawnScene, type SceneCounts } from './systems/stage';

export class WorkerWorld implements DrawnScene {
  counts: SceneCounts = noCounts();
  pixelRatio: number;
  framesDrawn = 0;
  drawCalls = 0;
  private boxes: ScreenBox[] = [];
  private worker: Worker | null;
  /** Frames posted, and the last the worker answered: while a drawn frame is unanswered, the
   *  next ones are only followed, so a slow worker never falls behind the game. */
  private posted = 0;
  private answered = 0;
  private drawingUntil = 0;
  private readonly waiting: { frame: number; done: () => void }[] = [];
  private size: [number, number] | undefined;
  private play: HTMLElement | null = null;
  /** The main thread's scene once the worker has failed. */
  private fallback: DrawnScene | null = null;
  private frames: { view: View; delta: number; render: boolean } | null = null;

  /** `onCanvas` is handed the canvas that replaces the page's if the worker fails. */
  constructor(url: string, private canvas: HTMLCanvasElement, private readonly stage: HTMLElement,
              private readonly onCanvas: (canvas: HTMLCanvasElement) => void) {
    this.pixelRatio = Math.min(2, window.devicePixelRatio);
    const worker = this.worker = new Worker(url, { type: 'module' });
    worker.onmessage = (e: MessageEvent<FromScene>) => this.answer(e.data);
    worker.onerror = (e) => this.fail(e.message);
    const offscreen = canvas.transferControlToOffscreen();
    this.post({ init: offscreen, devicePixelRatio: window.devicePixelRatio, width: stage.clientWidth, height: stage.clientHeight }, [offscreen]);
    new ResizeObserver(() => { this.size = [stage.clientWidth, stage.clientHeight]; }).observe(stage);
  }

  draw(view: View, delta: number, render: boolean): void {
    if (this.fallback) {
      this.fallback.draw(view, delta, render);
      return;
    }
    const frame = ++this.posted;
    const draw = render && this.drawingUntil <= this.answered;
    if (draw) this.drawingUntil = frame;
    const read = frame % CONTROLS_FRAMES === 1;
    this.post({
      frame, objects: view.objects, delta, render: draw, size: this.size,
      middle: read && this.play ? middleOf(this.play) : undefined,
      controls: read ? readControls(this.stage, this.canvas) : undefined,
    });
    this.size = undefined;
    this.frames = { view, delta, render };
  }

  moneyBoxes(): ScreenBox[] { return this.fallback?.moneyBoxes() ?? this.boxes; }

  setPlay(play: HTMLElement): void {
    this.play = play;
    this.fallback?.setPlay(play);
  }

  settled(): Promise<void> {
    if (this.fallback) return this.fallback.settled();
    if (this.answered >= this.posted) return Promise.resolve();
    return new Promise((done) => this.waiting.push({ frame: this.posted, done }));
  }

  private answer(m: FromScene): void {
    if ('failed' in m) {
      this.fail(m.failed);
      return;
    }
    this.answered = m.frame;
    this.counts = m.counts;
    this.boxes = m.boxes;
    this.pixelRatio = m.pixelRatio;
    this.framesDrawn = m.framesDrawn;
    this.drawCalls = m.drawCalls;
    while (this.waiting.length && this.waiting[0].frame <= m.frame) this.waiting.shift()!.done();
  }

  /** Draws on a new canvas on the main thread from now on: the page's canvas was handed over. */
  private fail(why: string): void {
    if (!this.worker) return;
    console.error(`the scene's worker failed (${why}): drawing on the main thread`);
    this.worker.terminate();
    this.worker = null;
    const fresh = document.createElement('canvas');
    fresh.id = this.canvas.id;
    this.canvas.replaceWith(fresh);
    this.canvas = fresh;
    this.onCanvas(fresh);
    void import('./World').then(({ World }) => {
      const world = new World(fresh, this.stage);
      if (this.play) world.setPlay(this.play);
      this.fallback = world;
      const last = this.frames;
      if (last) world.draw(last.view, 0, true);
      for (const w of this.waiting.splice(0)) w.done();
    });
  }

  private post(message: ToScene, transfer: Transferable[] = []): void { this.worker?.postMessage(message, transfer); }
}
