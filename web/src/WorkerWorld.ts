// The scene drawn by a worker (sceneWorker.ts) on the page's canvas: the page's side of it. The
// frame loop treats it as it treats World; what the worker reports follows a frame or so later
// (`settled` waits for it). Should the worker fail, the scene is drawn on the main thread.
import type { ScreenBox } from './components/moneyText';
import type { View, ViewObject } from './core/View';
import type { FromScene, ToScene } from './sceneWorker';
import {
  CONTROLS_FRAMES, OBJECT_STRINGS as STRINGS, OBJECT_WORDS as WORDS, middleOf, noCounts, readControls,
  type DrawnScene, type PackedObjects, type SceneCounts,
} from './systems/stage';

export class WorkerWorld implements DrawnScene {
  /** What the worker last reported. */
  private reported: { counts: SceneCounts; pixelRatio: number; framesDrawn: number; drawCalls: number };
  private boxes: ScreenBox[] = [];
  private worker: Worker | null;
  /** Frames posted, and the last the worker answered: while a drawn frame is unanswered, the
   *  next ones are only followed, so a slow worker never falls behind the game. */
  private posted = 0;
  private answered = 0;
  private drawingUntil = 0;
  /** The last frame whose state the worker has drawn. */
  private shown = 0;
  private readonly waiting: { frame: number; done: () => void }[] = [];
  private size: [number, number] | undefined;
  private readonly packer = new ObjectPacker();
  private play: HTMLElement | null = null;
  /** The main thread's scene once the worker has failed. */
  private fallback: DrawnScene | null = null;
  private frames: { view: View; delta: number; render: boolean } | null = null;

  /** `onCanvas` is handed the canvas that replaces the page's if the worker fails. */
  constructor(url: string, private canvas: HTMLCanvasElement, private readonly stage: HTMLElement,
              private readonly onCanvas: (canvas: HTMLCanvasElement) => void) {
    this.reported = { counts: noCounts(), pixelRatio: Math.min(2, window.devicePixelRatio), framesDrawn: 0, drawCalls: 0 };
    const worker = this.worker = new Worker(url, { type: 'module' });
    worker.onmessage = (e: MessageEvent<FromScene>) => this.answer(e.data);
    worker.onerror = (e) => this.fail(e.message);
    const offscreen = canvas.transferControlToOffscreen();
    this.post({ init: offscreen, devicePixelRatio: window.devicePixelRatio, width: stage.clientWidth, height: stage.clientHeight }, [offscreen]);
    new ResizeObserver(() => { this.size = [stage.clientWidth, stage.clientHeight]; }).observe(stage);
  }

  draw(view: View, delta: number, render: boolean, surely = false): void {
    if (this.fallback) {
      this.fallback.draw(view, delta, render);
      return;
    }
    const frame = ++this.posted;
    const draw = render && (surely || this.drawingUntil <= this.answered);
    if (draw) this.drawingUntil = frame;
    const read = frame % CONTROLS_FRAMES === 1;
    const objects = this.packer.pack(view.objects);
    this.post({
      frame, objects, delta, render: draw, size: this.size,
      middle: read && this.play ? middleOf(this.play) : undefined,
      controls: read ? readControls(this.stage, this.canvas) : undefined,
    }, [objects.numbers.buffer]);
    this.size = undefined;
    this.frames = { view, delta, render };
  }

  get counts(): SceneCounts { return (this.fallback ?? this.reported).counts; }
  get pixelRatio(): number { return (this.fallback ?? this.reported).pixelRatio; }
  get framesDrawn(): number { return (this.fallback ?? this.reported).framesDrawn; }
  get drawCalls(): number { return (this.fallback ?? this.reported).drawCalls; }

  moneyBoxes(): ScreenBox[] { return this.fallback?.moneyBoxes() ?? this.boxes; }

  setPlay(play: HTMLElement): void {
    this.play = play;
    this.fallback?.setPlay(play);
  }

  /** Settles once the last frame posted is drawn: if it was only followed, it is drawn now. */
  settled(): Promise<void> {
    if (this.fallback) return this.fallback.settled();
    const frame = this.posted;
    if (this.shown >= frame) return Promise.resolve();
    if (this.drawingUntil < frame) {
      this.drawingUntil = frame;
      this.post({ redraw: frame });
    }
    return new Promise((done) => this.waiting.push({ frame, done }));
  }

  private answer(m: FromScene): void {
    if ('failed' in m) {
      this.fail(m.failed);
      return;
    }
    this.answered = Math.max(this.answered, m.frame);
    if (m.rendered) this.shown = m.frame;
    if (m.numbers) this.packer.give(m.numbers);
    this.reported = m;
    this.boxes = m.boxes;
    while (this.waiting.length && this.waiting[0].frame <= this.shown) this.waiting.shift()!.done();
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

/** The page's side: packs each frame's objects, reusing the buffers the worker hands back. */
class ObjectPacker {
  private readonly free: Float64Array[] = [];
  /** The strings last posted for each slot, with the key they were posted under. */
  private sentKey = new Float64Array(0);
  private sent: (string | null)[] = [];

  /** Takes a buffer back from the worker. */
  give(numbers: Float64Array): void { this.free.push(numbers); }

  pack(objects: readonly ViewObject[]): PackedObjects {
    const count = objects.length;
    let numbers = this.free.pop();
    if (!numbers || numbers.length < count * WORDS) numbers = new Float64Array(Math.max(count, 64) * WORDS * 2);
    const strings: (number | string | null)[] = [];
    for (let i = 0; i < count; i++) {
      const o = objects[i];
      const b = i * WORDS;
      const f = o.flight;
      numbers[b] = o.key; numbers[b + 1] = o.index; numbers[b + 2] = o.parent;
      numbers[b + 3] = o.position[0]; numbers[b + 4] = o.position[1]; numbers[b + 5] = o.position[2];
      numbers[b + 6] = o.rotation[0]; numbers[b + 7] = o.rotation[1]; numbers[b + 8] = o.rotation[2]; numbers[b + 9] = o.rotation[3];
      numbers[b + 10] = o.scale[0]; numbers[b + 11] = o.scale[1]; numbers[b + 12] = o.scale[2];
      numbers[b + 13] = o.stateTime; numbers[b + 14] = o.triggers; numbers[b + 15] = o.flags; numbers[b + 16] = o.effect;
      numbers[b + 17] = o.shake; numbers[b + 18] = o.speed; numbers[b + 19] = o.priority; numbers[b + 20] = o.kind;
      numbers[b + 21] = f.from; numbers[b + 22] = f.to; numbers[b + 23] = f.style; numbers[b + 24] = f.phase;
      numbers[b + 25] = f.strikes[0]; numbers[b + 26] = f.strikes[1];
      this.packStrings(o, strings);
    }
    return { count, numbers, strings };
  }

  private packStrings(o: ViewObject, out: (number | string | null)[]): void {
    const slot = o.index;
    if (slot >= this.sentKey.length) {
      const grown = new Float64Array(Math.max(slot + 1, 2 * this.sentKey.length, 256)).fill(-1);
      grown.set(this.sentKey);
      this.sentKey = grown;
    }
    const s = this.sent;
    const at = slot * STRINGS;
    if (this.sentKey[slot] === o.key && s[at] === o.name && s[at + 1] === o.mesh && s[at + 2] === o.material &&
        s[at + 3] === o.state && s[at + 4] === o.lastTrigger && s[at + 5] === o.text) return;
    this.sentKey[slot] = o.key;
    s[at] = o.name; s[at + 1] = o.mesh; s[at + 2] = o.material; s[at + 3] = o.state; s[at + 4] = o.lastTrigger; s[at + 5] = o.text;
    out.push(slot, o.name, o.mesh, o.material, o.state, o.lastTrigger, o.text);
  }
}
