// The worker that draws the scene on the page's canvas, handed over as an OffscreenCanvas: the
// GL work (and, without a GPU, the wait for the frame's pixels) leaves the page's main thread.
// Each frame the page posts the view's objects; the worker posts back what the page reads.
import type { ScreenBox } from './components/moneyText';
import type { ViewObject, View } from './core/View';
import type { SceneCounts } from './systems/stage';
import { World } from './World';

/** What the page posts. */
export type ToScene =
  | { init: OffscreenCanvas; devicePixelRatio: number; width: number; height: number }
  | {
    frame: number; objects: ViewObject[]; delta: number; render: boolean;
    size?: [number, number]; middle?: number; controls?: ScreenBox[];
  };

/** What the worker posts back: after each frame, or once if it cannot draw. */
export type FromScene =
  | { frame: number; counts: SceneCounts; boxes: ScreenBox[]; pixelRatio: number; framesDrawn: number; drawCalls: number }
  | { failed: string };

let world: World | null = null;
const post = (m: FromScene) => self.postMessage(m);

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
  if (m.size) world.resize(m.size[0], m.size[1]);
  if (m.middle !== undefined) world.framing.playMiddle(m.middle);
  if (m.controls) world.setControls(m.controls);
  world.draw({ objects: m.objects } as View, m.delta, m.render);
  post({
    frame: m.frame, counts: world.counts, boxes: world.moneyBoxes(), pixelRatio: world.pixelRatio,
    framesDrawn: world.framesDrawn, drawCalls: world.drawCalls,
  });
};
