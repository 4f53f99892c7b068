// Boots the page: the core's module is fetched and compiled while the world is built, then the
// stored progress, the core and the HUD; each animation frame steps the core with the frame time
// and draws what it reports. Nothing the first frame does not draw is waited for before it.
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
import { FrameTimes } from './systems/frameTimes';
import type { SoundTable } from './systems/synth';
import { Input } from './systems/input';
import { claimTheGame, watchLifecycle } from './systems/lifecycle';
import { Loop } from './systems/loop';
import { ProgressTransfer } from './hud/saveCode';
import { askToKeepStorage, preloadStorage, readStorage, saveTrouble, writeStorageNow, type StoredRead } from './systems/storage';
import type { DrawnScene } from './systems/stage';
import { WorkerWorld } from './WorkerWorld';

/** Figures the browser tests and the developer console read. */
interface Stats {
  bootMs: number;           // navigation start to the core booted
  firstFrameMs: number;     // navigation start to the first frame drawn
  firstSceneMs: number;     // navigation start to the first frame of the 3D scene drawn
  firstJugglerMs: number;   // navigation start to the first frame drawn with a juggler
  frames: number;
  readonly stepMs: number;  // time in the core's step (and reading its view), mean of the last frames
  readonly coreMs: number;  // of which the game's own frame inside the core
  readonly viewMs: number;  // of which writing the view inside the core
  readonly frameMs: number; // whole frame (step, HUD, draw)
  objects: number;          // objects in the last view
  haptics: number[];        // recent vibrations requested (ms)
  sounds: string[];         // recent clips played
  readonly log: string[];   // recent log lines; reading them asks the core for information lines too
  infoLines: number;        // information lines the core has sent
  storage: string;          // whether the browser keeps the site's data, and the storage used
}

declare global {
  interface Window { tamber?: unknown; }
}
/** The core's module file, named by its content (see build.mjs). */
declare const __CORE_MODULE__: string;
/** The scene worker's file. */
declare const __SCENE_WORKER__: string;
/** scripts/sounds.json, the effects the page synthesizes. */
declare const __SOUNDS__: SoundTable;

/** Severity of the core's log lines as the browser's console shows them; information lines stay
 *  in the developer console. */
const CONSOLE_OF = { warning: console.warn, error: console.error } as const;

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

/** The core's module, fetched (the page preloads it) and compiled; test pages' stand-in asset
 *  files are written into it. */
async function loadCoreModule(): Promise<TamberModule> {
  const url = new URL(__CORE_MODULE__, document.baseURI).href;
  const { default: createTamberModule } = await import(/* webpackIgnore: true */ url);
  const module: TamberModule = await createTamberModule();
  // Test pages only: asset files that stand in for the shipped ones (a renamed widget, say).
  const testAssets = (window as { tamberTestAssets?: Record<string, string> }).tamberTestAssets;
  for (const [path, text] of Object.entries(testAssets ?? {})) module.FS?.writeFile(`/assets/${path}`, text);
  return module;
}

/** Resolves once this tab holds the game, showing meanwhile that another tab plays it. */
async function claimGame(): Promise<void> {
  const otherTab = otherTabScreen(document.body);
  await claimTheGame(() => otherTab.show());
  otherTab.remove();
}

/** The core booted on the stored progress (read once this tab holds the game); null when it could not start. */
async function bootCore(module: TamberModule, stored: StoredRead, query: URLSearchParams): Promise<Core | null> {
  await preloadStorage(module, stored);
  const core = new Core(module);
  const seed = crypto.getRandomValues(new Uint32Array(1))[0];
  if (!core.boot(seed, { adProfile: query.get('ads') })) return null;
  // Test pages seed the record before the game scene opens; normal play never passes this.
  const testSeed = query.get('testSeed');
  if (testSeed !== null && !core.seedForTest(testSeed)) console.error('test seed rejected');
  return core;
}

/** Who reads the core's information lines: the developer console while open, and whoever has
 *  read the recent lines (a test, a debugger). The core sends them only while someone does. */
class InfoLog {
  private consoleOpen = false;
  private linesRead = false;
  constructor(private readonly module: TamberModule & { _tamber_read_info_log?(read: number): void }) {}
  consoleShown(open: boolean): void { this.consoleOpen = open; this.tell(); }
  read(): void { if (!this.linesRead) { this.linesRead = true; this.tell(); } }
  private tell(): void { this.module._tamber_read_info_log?.(this.consoleOpen || this.linesRead ? 1 : 0); }
}

function createStats(times: FrameTimes, infoLog: InfoLog, logLines: string[]): Stats {
  return {
    bootMs: 0, firstFrameMs: -1, firstSceneMs: -1, firstJugglerMs: -1, frames: 0, objects: 0, haptics: [], sounds: [], infoLines: 0, storage: '',
    get stepMs() { return times.means().step; },
    get coreMs() { return times.means().core; },
    get viewMs() { return times.means().view; },
    get frameMs() { return times.means().frame; },
    get log() { infoLog.read(); return logLines; },
  };
}

/** The page around the world: the HUD and its screens, sound, input and the page's life (made
 *  in the order their elements stack). */
function createPage(core: Core, module: TamberModule, stats: Stats, infoLog: InfoLog, loop: Loop) {
  const stage = document.getElementById('stage')!;
  const hudRoot = document.getElementById('hud')!;
  const hud = new Hud(hudRoot, (name) => core.click(name));
  const audio = new Audio(__SOUNDS__);
  const screens = new ServiceScreens(hudRoot, core);
  const juice = new Juice(hud.bands.effects, hud.bands.layer, hud.bands.play);
  const devConsole = new DevConsole(stage, core, stats, (open) => infoLog.consoleShown(open));
  void askToKeepStorage().then((line) => { stats.storage = line; devConsole.note(line); });
  const closedScreen = new ClosedScreen(document.body);
  new Input(document.getElementById('scene') as HTMLCanvasElement, core);
  watchLifecycle(core, () => writeStorageNow(module));
  const saveNotice = new SaveNotice(hud.bands.notice, (raw) => devConsole.note(`storage: ${raw}`, 'W'));
  new ProgressTransfer(hud.bands.layer, module, () => loop.stop());
  return { hud, audio, screens, juice, devConsole, closedScreen, saveNotice, kicks: new KickWatch() };
}
type Page = ReturnType<typeof createPage>;

/** The widgets the page draws that the core does not report (once the game scene is up). */
function missingWidgets(page: Page): readonly string[] {
  return page.hud.store.has(Widget.Canvas) ? WIDGETS_AT_START.filter((n) => !page.hud.store.has(n)) : [];
}

/** What one frame of the core asks of the page besides drawing: sound, haptics and log lines,
 *  kept for the developer console and the tests. */
function hear(view: View, page: Page, stats: Stats, logLines: string[]): void {
  page.audio.play(view.sounds);
  const kicked = page.kicks.count(view);
  if (kicked > 0) page.audio.kick(Math.min(1, kicked / 4));
  if (view.haptics.length) keepLast(stats.haptics, view.haptics, 50);
  if (view.sounds.length) keepLast(stats.sounds, view.sounds.map((s) => s.clip), 50);
  if (!view.log.length) return;
  for (const line of view.log) if (line.severity !== 'info') CONSOLE_OF[line.severity](`[core] ${line.text}`);
  keepLast(logLines, view.log.map((l) => `${l.severity}: ${l.text}`), 200);
  for (const l of view.log) if (l.severity === 'info') stats.infoLines++;
}

/** The game's frames: the core stepped, the HUD and the world drawn, the figures kept. */
class Frames {
  /** The last view the core sent. */
  last: View | null = null;
  /** Measurements only: every frame steps the core by this many seconds, whatever the display's
   *  pace, so a slow (headless, software-rendered) browser still measures 60 FPS frames. */
  fixedStep: number | null = null;
  /** False while `advance` runs many frames at once: only its last one is drawn. */
  drawing = true;
  /** True while `advance` runs: its last frame is drawn whatever else is being drawn. */
  private advancing = false;
  closed = false;
  private widgetsChecked = false;

  constructor(private readonly core: Core, private readonly module: TamberModule, private readonly world: DrawnScene, private readonly page: Page,
              private readonly stats: Stats, private readonly times: FrameTimes, private readonly logLines: string[],
              private readonly loop: Loop) {}

  tick(frameDelta: number): void {
    if (this.closed) return;
    const { core, world, page, stats } = this;
    const delta = this.fixedStep ?? frameDelta;
    const t0 = performance.now();
    const view = core.step(delta);
    const t1 = performance.now();
    page.hud.update(view.widgets, view.services, view.money);
    const soundOff = page.hud.store.get(Widget.SoundDeactive);
    if (soundOff) page.audio.followSwitch(!soundOff.active);
    this.checkWidgets();
    page.screens.update(view.services);
    world.draw(view, delta, this.drawing, this.advancing);
    page.juice.update(view);
    hear(view, page, stats, this.logLines);
    page.devConsole.update(view);
    page.saveNotice.update(saveTrouble(this.module));
    stats.frames++;
    stats.objects = view.objects.length;
    this.times.add(t1 - t0, view.stepMs, view.viewMs, performance.now() - t0);
    if (stats.firstFrameMs < 0) {
      stats.firstFrameMs = performance.now();
      document.getElementById('boot')!.classList.add('hidden');
      // A scene drawn by a worker shows once the worker has compiled and drawn it.
      void world.settled().then(() => { stats.firstSceneMs = performance.now(); });
    }
    if (stats.firstJugglerMs < 0 && world.counts.jugglers > 0) stats.firstJugglerMs = performance.now();
    this.last = view;
    if (view.closed !== null) {
      // The app has closed: nothing runs any more.
      this.closed = true;
      page.closedScreen.show(view.closed);
      this.loop.stop();
    }
  }

  /** Plays `seconds` of game time at once in frames of `step` seconds, drawing only the last. */
  advance(seconds: number, step: number): void {
    const frames = Math.max(1, Math.round(seconds / step));
    // A fixed step set meanwhile (0 holds the game still between these calls) gives way.
    const held = this.fixedStep;
    this.fixedStep = null;
    this.advancing = true;
    for (let i = 0; i < frames && !this.closed; i++) {
      this.drawing = i === frames - 1;
      this.tick(step);
    }
    this.advancing = false;
    this.drawing = true;
    this.fixedStep = held;
  }

  private checkWidgets(): void {
    if (this.widgetsChecked || !this.page.hud.store.has(Widget.Canvas)) return;
    this.widgetsChecked = true;
    const missing = missingWidgets(this.page);
    if (missing.length) console.error(`the core reports no widget named ${missing.join(', ')}`);
  }
}

/** The hooks the browser tests and a debugger use. */
function exposeForTests(core: Core, world: DrawnScene, page: Page, stats: Stats, times: FrameTimes, frames: Frames): void {
  window.tamber = {
    stats,
    widgets: () => page.hud.store.snapshot(),
    counts: () => ({ ...world.counts }),
    pixelRatio: () => world.pixelRatio,
    /** Where the drawn money texts are, in CSS pixels from the canvas's top left. */
    moneyBoxes: () => world.moneyBoxes(),
    missingWidgets: () => missingWidgets(page),
    /** How many objects of each kind the last view sent, by kind name. */
    kinds: () => {
      const out: Record<string, number> = {};
      for (const o of frames.last?.objects ?? []) {
        const name = KIND_NAMES[o.kind] ?? String(o.kind);
        out[name] = (out[name] ?? 0) + 1;
      }
      return out;
    },
    objects: () => (frames.last ? frames.last.objects.map((o) => o.name) : []),
    /** Medians over the last 240 frames (ms). */
    medians: () => times.medians(),
    /** Means over the same frames (ms), and how many frames they cover. */
    means: () => times.means(),
    /** Steps every frame by `seconds` (null: the display's pace) and starts the samples afresh;
     *  returns the step it replaces. */
    fixedStep: (seconds: number | null) => {
      const before = frames.fixedStep;
      frames.fixedStep = seconds;
      times.clear();
      return before;
    },
    /** Plays `seconds` of game time at once in frames of `step` seconds, drawing only the last:
     *  tests wait for game time this way, whatever the machine's pace. */
    advance: (seconds: number, step = 1 / 30) => {
      frames.advance(seconds, step);
      return world.settled().then(() => stats.frames);
    },
    /** Settles once the scene shows the last frame played. */
    settled: () => world.settled(),
    /** Frames the scene has drawn and the draw calls they made. */
    drawn: () => ({ frames: world.framesDrawn, calls: world.drawCalls }),
    click: (name: string) => core.click(name),
    key: (name: string) => core.key(name),
    services: () => {
      const last = frames.last;
      return last ? structuredClone({ ...last.services, remote: Object.fromEntries(last.services.remote) }) : null;
    },
    answerConsent: (agreed: boolean) => core.answerConsent(agreed),
  };
}

/** The scene drawn on the main thread; three.js comes with it. */
async function mainThreadWorld(canvas: HTMLCanvasElement, stage: HTMLElement): Promise<DrawnScene> {
  const { World } = await import('./World');
  const world = new World(canvas, stage);
  world.prepare();
  return world;
}

async function start(): Promise<void> {
  const boot = document.getElementById('boot')!;
  const query = new URLSearchParams(location.search);
  // The core compiles off the main thread while the world is built on it; meanwhile the tab
  // claims the game and then reads the stored progress.
  const stored = claimGame().then(readStorage);
  const loading = loadCoreModule().then((m) => { performance.mark('tamber:core-loaded'); return m; });
  const stage = document.getElementById('stage')!;
  const canvas = document.getElementById('scene') as HTMLCanvasElement;
  // The scene is drawn in a worker where the canvas can be handed to one (`?draw=main` keeps it
  // here), so that the GL work never holds up the core's frames or the HUD.
  let newCanvas = (_: HTMLCanvasElement) => {};
  const world: DrawnScene = 'transferControlToOffscreen' in canvas && query.get('draw') !== 'main'
    ? new WorkerWorld(new URL(__SCENE_WORKER__, location.href).href, canvas, stage, (c) => newCanvas(c))
    : await mainThreadWorld(canvas, stage);
  performance.mark('tamber:world-built');
  const module = await loading;
  const core = await bootCore(module, stored, query);
  if (!core) {
    boot.textContent = 'The game could not start.';
    boot.classList.add('failed');
    return;
  }
  const times = new FrameTimes();
  const infoLog = new InfoLog(module);
  const logLines: string[] = [];
  const stats = createStats(times, infoLog, logLines);
  stats.bootMs = performance.now();
  performance.mark('tamber:booted');
  const loop = new Loop();
  const page = createPage(core, module, stats, infoLog, loop);
  newCanvas = (c) => new Input(c, core);
  world.setPlay(page.hud.bands.play);
  const frames = new Frames(core, module, world, page, stats, times, logLines, loop);
  loop.updatables.push(frames);
  performance.mark('tamber:page-built');
  loop.start();
  exposeForTests(core, world, page, stats, times, frames);
}

start().catch((error) => {
  console.error(error);
  const boot = document.getElementById('boot');
  if (boot) {
    boot.textContent = `The game could not start: ${error}`;
    boot.classList.add('failed');
  }
});
