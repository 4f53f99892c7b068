// Boots the page: the core's module, the stored progress, the core, then the world and the HUD;
// each animation frame steps the core with the frame time and draws what it reports.
import { Core, type TamberModule } from './core/Core';
import { KIND_NAMES, Widget, WIDGETS_AT_START, type View } from './core/View';
import { ClosedScreen } from './hud/closed';
import { DevConsole } from './hud/console';
import { Hud } from './hud/Hud';
import { Juice } from './hud/juice';
import { otherTabScreen } from './hud/otherTab';
import { SaveNotice } from './hud/saveNotice';
import { ServiceScreens } from './hud/services';
import { Audio } from './systems/audio';
import type { SoundTable } from './systems/synth';
import { Input } from './systems/input';
import { claimTheGame, watchLifecycle } from './systems/lifecycle';
import { Loop } from './systems/loop';
import { CameraFraming } from './systems/resizer';
import { ProgressTransfer } from './hud/saveCode';
import { askToKeepStorage, preloadStorage, saveTrouble, writeStorageNow } from './systems/storage';
import { World } from './World';

/** Figures the browser tests and the developer console read. */
interface Stats {
  bootMs: number;           // navigation start to the core booted
  firstJugglerMs: number;   // navigation start to the first frame drawn with a juggler
  frames: number;
  stepMs: number;           // time in the core's step (and reading its view), averaged
  coreMs: number;           // of which the game's own frame inside the core, averaged
  viewMs: number;           // of which writing the view inside the core, averaged
  frameMs: number;          // whole frame (step, HUD, draw), averaged
  objects: number;          // objects in the last view
  haptics: number[];        // recent vibrations requested (ms)
  sounds: string[];         // recent clips played
  log: string[];            // recent log lines; reading them asks the core for information lines too
  infoLines: number;        // information lines the core has sent
  storage: string;          // whether the browser keeps the site's data, and the storage used
}

declare global {
  interface Window { tamber?: unknown; }
}
/** The core's module file, named by its content (see build.mjs). */
declare const __CORE_MODULE__: string;
/** scripts/sounds.json, the effects the page synthesizes. */
declare const __SOUNDS__: SoundTable;

/** Severity of the core's log lines as the browser's console shows them; information lines stay
 *  in the developer console. */
const CONSOLE_OF = { warning: console.warn, error: console.error } as const;

/** The last frames' timings, for medians that a preempted frame does not skew. */
class Samples {
  private readonly values = new Float64Array(240);
  private count = 0;
  add(v: number): void { this.values[this.count++ % this.values.length] = v; }
  clear(): void { this.count = 0; }
  get size(): number { return Math.min(this.count, this.values.length); }
  mean(): number {
    const n = this.size;
    let sum = 0;
    for (let i = 0; i < n; i++) sum += this.values[i];
    return n ? sum / n : 0;
  }
  median(): number {
    const n = Math.min(this.count, this.values.length);
    if (n === 0) return 0;
    const sorted = this.values.slice(0, n).sort();
    return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
}

/** Counts the kicks of a frame: a player's animation fires a trigger on each kick. */
class KickWatch {
  private readonly triggers = new Map<number, number>();
  private frames = 0;

  count(view: View): number {
    let kicks = 0;
    for (const o of view.objects) {
      if (o.lastTrigger === null) continue;
      const before = this.triggers.get(o.key);
      if (before !== undefined && o.triggers > before) kicks++;
      this.triggers.set(o.key, o.triggers);
    }
    // Forget objects that went away, now and then.
    if (++this.frames % 600 === 0 && this.triggers.size > 4 * view.objects.length) this.triggers.clear();
    return kicks;
  }
}

function keepLast<T>(list: T[], items: readonly T[], max: number): void {
  list.push(...items);
  if (list.length > max) list.splice(0, list.length - max);
}

async function start(): Promise<void> {
  const boot = document.getElementById('boot')!;
  const url = new URL(__CORE_MODULE__, document.baseURI).href;
  const { default: createTamberModule } = await import(/* webpackIgnore: true */ url);
  const module: TamberModule = await createTamberModule();
  const otherTab = otherTabScreen(document.body);
  await claimTheGame(() => otherTab.show());
  otherTab.remove();
  // Test pages only: asset files that stand in for the shipped ones (a renamed widget, say).
  const testAssets = (window as { tamberTestAssets?: Record<string, string> }).tamberTestAssets;
  for (const [path, text] of Object.entries(testAssets ?? {})) module.FS?.writeFile(`/assets/${path}`, text);
  await preloadStorage(module);
  const core = new Core(module);
  const seed = crypto.getRandomValues(new Uint32Array(1))[0];
  const query = new URLSearchParams(location.search);
  if (!core.boot(seed, { adProfile: query.get('ads') })) {
    boot.textContent = 'The game could not start.';
    boot.classList.add('failed');
    return;
  }
  // Test pages seed the record before the game scene opens; normal play never passes this.
  const testSeed = query.get('testSeed');
  if (testSeed !== null && !core.seedForTest(testSeed)) console.error('test seed rejected');
  const stats: Stats = {
    bootMs: performance.now(), firstJugglerMs: -1, frames: 0, stepMs: 0, coreMs: 0, viewMs: 0, frameMs: 0, objects: 0,
    haptics: [], sounds: [], log: [], infoLines: 0, storage: '',
  };
  const stage = document.getElementById('stage')!;
  const canvas = document.getElementById('scene') as HTMLCanvasElement;
  const world = new World(canvas, stage);
  const hud = new Hud(document.getElementById('hud')!, (name) => core.click(name));
  const audio = new Audio(__SOUNDS__);
  const screens = new ServiceScreens(document.getElementById('hud')!, core);
  const juice = new Juice(hud.bands.effects, hud.bands.layer, hud.bands.play);
  const framing = new CameraFraming(stage, hud.bands.play);
  const kicks = new KickWatch();
  // The core sends information lines only while the developer console shows them.
  const readInfoLog = (module as TamberModule & { _tamber_read_info_log?(read: number): void })._tamber_read_info_log;
  let consoleOpen = false;
  let logRead = false;
  const readers = () => readInfoLog?.(consoleOpen || logRead ? 1 : 0);
  const logLines: string[] = [];
  // Whoever reads the recent lines (a test, a debugger) reads the information lines as well.
  Object.defineProperty(stats, 'log', {
    enumerable: true,
    get: () => {
      if (!logRead) { logRead = true; readers(); }
      return logLines;
    },
  });
  const devConsole = new DevConsole(stage, core, stats, (open) => { consoleOpen = open; readers(); });
  void askToKeepStorage().then((line) => { stats.storage = line; devConsole.note(line); });
  const closedScreen = new ClosedScreen(document.body);
  new Input(canvas, core);
  watchLifecycle(core, () => writeStorageNow(module));
  const saveNotice = new SaveNotice(hud.bands.notice, (raw) => devConsole.note(`storage: ${raw}`, 'W'));
  let last: View | null = null;
  let appClosed = false;
  /** The widgets the page draws that the core does not report (once the game scene is up). */
  const missingWidgets = () => (hud.store.has(Widget.Canvas) ? WIDGETS_AT_START.filter((n) => !hud.store.has(n)) : []);
  let widgetsChecked = false;
  const samples = { step: new Samples(), core: new Samples(), view: new Samples(), frame: new Samples() };
  // Measurements only: every frame steps the core by this many seconds, whatever the display's
  // pace, so a slow (headless, software-rendered) browser still measures 60 FPS frames.
  let fixedStep: number | null = null;

  // False while `advance` runs many frames at once: only its last one is drawn.
  let drawing = true;
  const loop = new Loop();
  new ProgressTransfer(hud.bands.layer, module, () => loop.stop());
  loop.updatables.push({
    tick(frameDelta) {
      if (appClosed) return;
      const delta = fixedStep ?? frameDelta;
      const t0 = performance.now();
      const view = core.step(delta);
      const t1 = performance.now();
      hud.update(view.widgets, view.services, view.money);
      const soundOff = hud.store.get(Widget.SoundDeactive);
      if (soundOff) audio.followSwitch(!soundOff.active);
      if (!widgetsChecked && hud.store.has(Widget.Canvas)) {
        widgetsChecked = true;
        const missing = missingWidgets();
        if (missing.length) console.error(`the core reports no widget named ${missing.join(', ')}`);
      }
      screens.update(view.services);
      world.draw(view, delta, drawing);
      framing.update(world.camera);
      audio.play(view.sounds);
      juice.update(view);
      const kicked = kicks.count(view);
      if (kicked > 0) audio.kick(Math.min(1, kicked / 4));
      for (const line of view.log) if (line.severity !== 'info') CONSOLE_OF[line.severity](`[core] ${line.text}`);
      if (view.haptics.length) keepLast(stats.haptics, view.haptics, 50);
      if (view.sounds.length) keepLast(stats.sounds, view.sounds.map((s) => s.clip), 50);
      if (view.log.length) {
        keepLast(logLines, view.log.map((l) => `${l.severity}: ${l.text}`), 200);
        for (const l of view.log) if (l.severity === 'info') stats.infoLines++;
      }
      devConsole.update(view);
      saveNotice.update(saveTrouble(module));
      const n = ++stats.frames;
      // Running means over the last ~120 frames.
      const k = Math.min(n, 120);
      stats.stepMs += (t1 - t0 - stats.stepMs) / k;
      stats.coreMs += (view.stepMs - stats.coreMs) / k;
      stats.viewMs += (view.viewMs - stats.viewMs) / k;
      stats.objects = view.objects.length;
      samples.step.add(t1 - t0);
      samples.core.add(view.stepMs);
      samples.view.add(view.viewMs);
      samples.frame.add(performance.now() - t0);
      stats.frameMs += (performance.now() - t0 - stats.frameMs) / k;
      if (stats.firstJugglerMs < 0 && world.counts.jugglers > 0) stats.firstJugglerMs = performance.now();
      last = view;
      if (n === 1) boot.classList.add('hidden');
      if (view.closed !== null) {
        // The app has closed: nothing runs any more.
        appClosed = true;
        closedScreen.show(view.closed);
        loop.stop();
      }
    },
  });
  loop.start();

  window.tamber = {
    stats,
    widgets: () => hud.store.snapshot(),
    counts: () => ({ ...world.counts }),
    /** Where the drawn money texts are, in CSS pixels from the canvas's top left. */
    moneyBoxes: () => world.moneyBoxes(),
    missingWidgets,
    /** How many objects of each kind the last view sent, by kind name. */
    kinds: () => {
      const out: Record<string, number> = {};
      for (const o of last?.objects ?? []) {
        const name = KIND_NAMES[o.kind] ?? String(o.kind);
        out[name] = (out[name] ?? 0) + 1;
      }
      return out;
    },
    objects: () => (last ? last.objects.map((o) => o.name) : []),
    /** Medians over the last 240 frames (ms). */
    medians: () => ({ step: samples.step.median(), core: samples.core.median(), view: samples.view.median(), frame: samples.frame.median() }),
    /** Means over the same frames (ms), and how many frames they cover. */
    means: () => ({ step: samples.step.mean(), core: samples.core.mean(), view: samples.view.mean(), frame: samples.frame.mean(), frames: samples.step.size }),
    /** Steps every frame by `seconds` (null: the display's pace) and starts the samples afresh;
     *  returns the step it replaces. */
    fixedStep: (seconds: number | null) => {
      const before = fixedStep;
      fixedStep = seconds;
      for (const s of Object.values(samples)) s.clear();
      return before;
    },
    /** Plays `seconds` of game time at once in frames of `step` seconds, drawing only the last:
     *  tests wait for game time this way, whatever the machine's pace. */
    advance: (seconds: number, step = 1 / 30) => {
      const frames = Math.max(1, Math.round(seconds / step));
      // A fixed step set meanwhile (0 holds the game still between these calls) gives way.
      const held = fixedStep;
      fixedStep = null;
      for (let i = 0; i < frames && !appClosed; i++) {
        drawing = i === frames - 1;
        loop.updatables[0].tick(step);
      }
      drawing = true;
      fixedStep = held;
      return stats.frames;
    },
    click: (name: string) => core.click(name),
    key: (name: string) => core.key(name),
    services: () => (last ? structuredClone({ ...last.services, remote: Object.fromEntries(last.services.remote) }) : null),
    answerConsent: (agreed: boolean) => core.answerConsent(agreed),
  };
}

start().catch((error) => {
  console.error(error);
  const boot = document.getElementById('boot');
  if (boot) {
    boot.textContent = `The game could not start: ${error}`;
    boot.classList.add('failed');
  }
});
