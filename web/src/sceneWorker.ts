// The worker that draws the scene on the page's canvas, handed over as an OffscreenCanvas: the
// GL work (and, without a GPU, the wait for the frame's pixels) leaves the page's main thread.
// Each frame the page posts the view's objects; the worker posts back what the page reads.
import type { ScreenBox } from './components/moneyText';
import type { FlightStyle, Kind, View, ViewObject } from './core/View';
import { OBJECT_STRINGS as STRINGS, OBJECT_WORDS as WORDS, type PackedObjects, type SceneCounts } from './systems/stage';
import { World } from './World';

/** What the page posts. */
export type ToScene =
  | { init: OffscreenCanvas; devicePixelRatio: number; width: number; height: number }
  | {
    frame: number; objects: PackedObjects; delta: number; render: boolean;
    size?: [number, number]; middle?: number; controls?: ScreenBox[];
  }
  /** Draws frame `redraw`, which was only followed, as it stands. */
  | { redraw: number };

/** What the worker posts back: after each frame, or once if it cannot draw. */
export type FromScene =
  | {
    frame: number; rendered: boolean; counts: SceneCounts; boxes: ScreenBox[]; pixelRatio: number;
    framesDrawn: number; drawCalls: number;
    /** The objects' buffer, handed back for the page to fill again (none after a redraw). */
    numbers?: Float64Array;
  }
  | { failed: string };

/** The worker's side: the objects as the page holds them, kept by slot from frame to frame. */
class ObjectUnpacker {
  readonly objects: ViewObject[] = [];
  private held: (ViewObject | undefined)[] = [];

  unpack(p: PackedObjects): ViewObject[] {
    const held = this.held;
    const s = p.strings;
    for (let i = 0; i < s.length; i += STRINGS + 1) {
      const o = held[s[i] as number] ??= blank();
      o.name = s[i + 1] as string; o.mesh = s[i + 2] as string | null; o.material = s[i + 3] as string | null;
      o.state = s[i + 4] as string | null; o.lastTrigger = s[i + 5] as string | null; o.text = s[i + 6] as string | null;
    }
    const n = p.numbers;
    const objects = this.objects;
    objects.length = p.count;
    for (let i = 0; i < p.count; i++) {
      const b = i * WORDS;
      const o = held[n[b + 1]] ??= blank();
      const f = o.flight;
      o.key = n[b]; o.index = n[b + 1]; o.parent = n[b + 2];
      o.position[0] = n[b + 3]; o.position[1] = n[b + 4]; o.position[2] = n[b + 5];
      o.rotation[0] = n[b + 6]; o.rotation[1] = n[b + 7]; o.rotation[2] = n[b + 8]; o.rotation[3] = n[b + 9];
      o.scale[0] = n[b + 10]; o.scale[1] = n[b + 11]; o.scale[2] = n[b + 12];
      o.stateTime = n[b + 13]; o.triggers = n[b + 14]; o.flags = n[b + 15]; o.effect = n[b + 16];
      o.shake = n[b + 17]; o.speed = n[b + 18]; o.priority = n[b + 19]; o.kind = n[b + 20] as Kind;
      f.from = n[b + 21]; f.to = n[b + 22]; f.style = n[b + 23] as FlightStyle | -1; f.phase = n[b + 24];
      f.strikes[0] = n[b + 25]; f.strikes[1] = n[b + 26];
      objects[i] = o;
    }
    return objects;
  }
}

function blank(): ViewObject {
  return {
    key: -1, index: 0, parent: -1, name: '', position: [0, 0, 0], rotation: [0, 0, 0, 1], scale: [1, 1, 1],
    mesh: null, material: null, state: null, stateTime: 0, triggers: 0, lastTrigger: null, text: null, flags: 0,
    effect: 0, shake: 0, speed: 1, priority: 0, kind: 0 as Kind, flight: { from: -1, to: -1, style: -1, phase: 0, strikes: [0, 0] },
  };
}

let world: World | null = null;
const objects = new ObjectUnpacker();
const post = (m: FromScene, transfer: Transferable[] = []) => self.postMessage(m, { transfer });

self.onmessage = (e: MessageEvent<ToScene>) => {
  const m = e.data;
  if ('init' in m) {
    try {
      world = new World(m.init, null, m.devicePixelRatio);
      world.resize(m.width, m.height);
      world.prepare();
    } catch (error) {
      post({ failed: String(error) });
    }
    return;
  }
  if (!world) return;
  if ('redraw' in m) {
    world.redraw();
    answer(world, m.redraw, true);
    return;
  }
  if (m.size) world.resize(m.size[0], m.size[1]);
  if (m.middle !== undefined) world.framing.playMiddle(m.middle);
  if (m.controls) world.setControls(m.controls);
  world.draw({ objects: objects.unpack(m.objects) } as View, m.delta, m.render);
  answer(world, m.frame, m.render, m.objects.numbers);
};

function answer(w: World, frame: number, rendered: boolean, numbers?: Float64Array): void {
  post({
    frame, rendered, counts: w.counts, boxes: w.moneyBoxes(), pixelRatio: w.pixelRatio,
    framesDrawn: w.framesDrawn, drawCalls: w.drawCalls, numbers,
  }, numbers ? [numbers.buffer] : []);
}
