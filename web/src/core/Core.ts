// The WebAssembly core as the front end sees it: boot, one step per frame, input by name.
// Per-frame traffic is plain exported calls and typed arrays over the module's memory; text
// crosses as UTF-16 code units (no UTF-8 conversion).
import {
  CONSENT_STATUSES, Header, HEADER_WORDS, Obj, OBJ_STRIDE, Svc, SvcFlag, ViewFlag, Wid, WID_STRIDE, WidFlag, type Kind, type LogEntry,
  type ServicesView, type View, type ViewObject, type WidgetState,
} from './View';

/** The parts of the emscripten module this file uses. */
export interface TamberModule {
  HEAPU8: Uint8Array;
  HEAPU16: Uint16Array;
  HEAP32: Int32Array;
  HEAPF32: Float32Array;
  /** The module's file system, where the assets are embedded (test pages replace some). */
  FS?: { writeFile(path: string, data: string): void };
  _tamber_boot(seed: number): number;
  _tamber_step(dt: number): number;
  _tamber_scratch(units: number): number;
  _tamber_pointer(kind: number, nameUnits: number, x: number, y: number, dx: number, dy: number): void;
  _tamber_click(nameUnits: number): void;
  _tamber_key(nameUnits: number): void;
  _tamber_pause(paused: number): void;
  _tamber_quit(): void;
  _tamber_online(online: number): void;
  _tamber_configure_ads?(nameUnits: number): void;
  _tamber_test_seed?(jsonUnits: number): number;
  _tamber_force_offline?(offline: number): void;
  _tamber_consent_answer?(agreed: number): number;
  _tamber_consent_reset?(): void;
  _tamber_ad_close?(): number;
  _tamber_ad_click?(): number;
}

export const enum PointerKind { Down = 0, Up = 1, Drag = 2 }

const SEVERITIES: LogEntry['severity'][] = ['info', 'warning', 'error'];

function units(heap: Uint16Array, start: number, length: number): string {
  if (length <= 0) return '';
  if (length <= 4096) return String.fromCharCode.apply(null, heap.subarray(start, start + length) as unknown as number[]);
  let out = '';
  for (let i = 0; i < length; i += 4096) {
    out += String.fromCharCode.apply(null, heap.subarray(start + i, start + Math.min(length, i + 4096)) as unknown as number[]);
  }
  return out;
}

function blankServices(): ServicesView {
  return {
    hasAds: false, hasConsent: false, hasAnalytics: false, ad: null, banner: null, consentForm: false, consentStatus: null,
    reachable: true, forcedOffline: false, adsStarted: false, shows: { interstitial: 0, rewarded: 0, banner: 0 }, clicks: 0,
    revenue: 0, loads: 0, loadFailures: 0, adProfile: null, events: [], remoteReady: false, remote: new Map(),
  };
}

export class Core {
  private strings: string[] = [];
  private readonly view: View = {
    frame: 0, time: 0, timeScale: 1, scene: -1, money: 0, objects: [], widgets: [], sounds: [], haptics: [], log: [],
    services: blankServices(), stepMs: 0, viewMs: 0, closed: null,
  };
  /** The objects the core has sent and not removed, by slot index, with their last records:
   *  each view brings the new ones whole and the changed words of the others. */
  private held: (ViewObject | undefined)[] = [];
  private records = new Int32Array(0);
  private recordFloats = new Float32Array(0);
  /** Whether an object came or went this view, so that `view.objects` is listed again. */
  private membersChanged = false;

  constructor(private readonly module: TamberModule) {}

  /** Boots the game; call after the storage preload. False when the core could not start. */
  boot(seed: number, options: { adProfile?: string | null } = {}): boolean {
    if (options.adProfile && this.module._tamber_configure_ads) this.module._tamber_configure_ads(this.writeScratch(options.adProfile));
    return this.module._tamber_boot(seed) === 1;
  }

  /** Test pages only, between the boot and the first step: seeds the record and preferences. */
  seedForTest(json: string): boolean {
    if (!this.module._tamber_test_seed) return false;
    return this.module._tamber_test_seed(this.writeScratch(json)) === 1;
  }

  /** Runs one frame of `dt` seconds and decodes what it reports. */
  step(dt: number): View {
    const header = this.module._tamber_step(dt);
    if (!header) throw new Error('the core is not booted');
    const h = this.module.HEAP32.subarray(header >> 2, (header >> 2) + HEADER_WORDS);
    const f32 = this.module.HEAPF32;
    if (h[Header.ObjectStride] !== OBJ_STRIDE || h[Header.WidgetStride] !== WID_STRIDE) {
      throw new Error('the core writes another view layout than this page reads: rebuild both');
    }
    if (h[Header.StringsReset]) this.strings = [];  // the view then sends every object whole
    this.readStrings(h[Header.StringsPtr], h[Header.StringsUnits], h[Header.StringsCount]);
    const v = this.view;
    v.frame = h[Header.Frame];
    v.time = f32[(header >> 2) + Header.Time];
    v.timeScale = f32[(header >> 2) + Header.TimeScale];
    v.scene = h[Header.Scene];
    v.stepMs = f32[(header >> 2) + Header.StepMs];
    v.viewMs = f32[(header >> 2) + Header.ViewMs];
    v.money = f32[(header >> 2) + Header.Money];
    v.closed = h[Header.Flags] & ViewFlag.Closed ? this.str(h[Header.ClosedReason]) ?? '' : null;
    if (h[Header.Flags] & ViewFlag.AllObjects) this.dropObjects();
    this.removeObjects(h[Header.RemovedPtr], h[Header.RemovedCount]);
    this.readObjects(h[Header.ObjectsPtr], h[Header.ObjectCount]);
    this.readChanges(h[Header.ChangesPtr], h[Header.ChangeCount]);
    if (this.membersChanged) this.listObjects();
    const textStart = h[Header.TextPtr] >> 1;
    this.readWidgets(h[Header.WidgetsPtr], h[Header.WidgetCount], h[Header.WidgetStride], textStart);
    v.sounds.length = 0;
    for (let i = 0, at = h[Header.SoundsPtr] >> 2; i < h[Header.SoundCount]; i++, at += 2) {
      v.sounds.push({ clip: this.str(this.module.HEAP32[at]) ?? '', volume: f32[at + 1] });
    }
    v.haptics.length = 0;
    for (let i = 0, at = h[Header.HapticsPtr] >> 2; i < h[Header.HapticCount]; i++) v.haptics.push(this.module.HEAP32[at + i]);
    v.log.length = 0;
    const heap16 = this.module.HEAPU16;
    for (let i = 0, at = h[Header.LogPtr] >> 2; i < h[Header.LogCount]; i++, at += 3) {
      const w = this.module.HEAP32;
      v.log.push({ severity: SEVERITIES[w[at]] ?? 'info', text: units(heap16, textStart + w[at + 1], w[at + 2]) });
    }
    if (h[Header.ServicesPtr]) this.readServices(h[Header.ServicesPtr], textStart);
    return v;
  }

  pointer(kind: PointerKind, target: string, x: number, y: number, dx = 0, dy = 0): void {
    this.module._tamber_pointer(kind, this.writeScratch(target), x, y, dx, dy);
  }
  click(widget: string): void { this.module._tamber_click(this.writeScratch(widget)); }
  key(name: string): void { this.module._tamber_key(this.writeScratch(name)); }
  pause(paused: boolean): void { this.module._tamber_pause(paused ? 1 : 0); }
  quit(): void { this.module._tamber_quit(); }
  online(online: boolean): void { this.module._tamber_online(online ? 1 : 0); }
  forceOffline(offline: boolean): void { this.module._tamber_force_offline?.(offline ? 1 : 0); }
  answerConsent(agreed: boolean): boolean { return this.module._tamber_consent_answer?.(agreed ? 1 : 0) === 1; }
  /** The consent client forgets the decision; the next start asks again. */
  resetConsent(): void { this.module._tamber_consent_reset?.(); }
  closeAd(): boolean { return this.module._tamber_ad_close?.() === 1; }
  clickAd(): boolean { return this.module._tamber_ad_click?.() === 1; }

  private str(id: number): string | null {
    return id >= 0 && id < this.strings.length ? this.strings[id] : null;
  }

  private writeScratch(text: string): number {
    const at = this.module._tamber_scratch(text.length) >> 1;
    const heap = this.module.HEAPU16;  // after the call, which may have grown the memory
    for (let i = 0; i < text.length; i++) heap[at + i] = text.charCodeAt(i);
    return text.length;
  }

  private readStrings(pointer: number, count: number, entries: number): void {
    const heap = this.module.HEAPU16;
    let at = pointer >> 1;
    const end = at + count;
    for (let n = 0; n < entries && at < end; n++) {
      const length = heap[at] | (heap[at + 1] << 16);
      at += 2;
      this.strings.push(units(heap, at, length));
      at += length;
    }
  }

  private readServices(pointer: number, textStart: number): void {
    const i32 = this.module.HEAP32;
    const f32 = this.module.HEAPF32;
    const heap16 = this.module.HEAPU16;
    const b = pointer >> 2;
    const s = this.view.services;
    const flags = i32[b + Svc.Flags];
    s.hasAds = (flags & SvcFlag.HasAds) !== 0;
    s.hasConsent = (flags & SvcFlag.HasConsent) !== 0;
    s.hasAnalytics = (flags & SvcFlag.HasAnalytics) !== 0;
    s.consentForm = (flags & SvcFlag.ConsentForm) !== 0;
    s.reachable = (flags & SvcFlag.Reachable) !== 0;
    s.forcedOffline = (flags & SvcFlag.ForcedOffline) !== 0;
    s.adsStarted = (flags & SvcFlag.AdsStarted) !== 0;
    s.remoteReady = (flags & SvcFlag.RemoteReady) !== 0;
    const format = i32[b + Svc.AdFormat];
    if (format === 0 || format === 1) {
      const ad = s.ad ?? (s.ad = { format: 'interstitial', secondsLeft: 0, placement: '', network: '', unit: '' });
      ad.format = format === 1 ? 'rewarded' : 'interstitial';
      ad.secondsLeft = f32[b + Svc.AdSecondsLeft];
      ad.placement = this.str(i32[b + Svc.AdPlacement]) ?? '';
      ad.network = this.str(i32[b + Svc.AdNetwork]) ?? '';
      ad.unit = this.str(i32[b + Svc.AdUnit]) ?? '';
    } else {
      s.ad = null;
    }
    const banner = this.str(i32[b + Svc.BannerNetwork]);
    if (banner !== null) {
      const bar = s.banner ?? (s.banner = { network: '', top: false });
      bar.network = banner;
      bar.top = i32[b + Svc.BannerTop] === 1;
    } else {
      s.banner = null;
    }
    const status = i32[b + Svc.ConsentStatus];
    s.consentStatus = status >= 0 ? CONSENT_STATUSES[status] ?? String(status) : null;
    s.shows.interstitial = i32[b + Svc.InterstitialShows];
    s.shows.rewarded = i32[b + Svc.RewardedShows];
    s.shows.banner = i32[b + Svc.BannerShows];
    s.clicks = i32[b + Svc.AdClicks];
    s.revenue = f32[b + Svc.AdRevenue];
    s.loads = i32[b + Svc.AdLoads];
    s.loadFailures = i32[b + Svc.AdLoadFailures];
    s.adProfile = this.str(i32[b + Svc.AdProfile]);
    s.events.length = 0;
    for (let i = 0, at = i32[b + Svc.EventsPtr] >> 2; i < i32[b + Svc.EventCount]; i++, at += 2) {
      s.events.push(units(heap16, textStart + i32[at], i32[at + 1]));
    }
    for (let i = 0, at = i32[b + Svc.RemotePtr] >> 2; i < i32[b + Svc.RemoteCount]; i++, at += 2) {
      const key = this.str(i32[at]);
      if (key !== null) s.remote.set(key, this.str(i32[at + 1]));
    }
  }

  private dropObjects(): void {
    this.held = [];
    this.membersChanged = true;
  }

  private removeObjects(pointer: number, count: number): void {
    const i32 = this.module.HEAP32;
    for (let n = 0, at = pointer >> 2; n < count; n++) this.held[i32[at + n]] = undefined;
    if (count > 0) this.membersChanged = true;
  }

  /** Whole records of objects new to the page (or new in their slot). */
  private readObjects(pointer: number, count: number): void {
    const i32 = this.module.HEAP32;
    for (let n = 0; n < count; n++) {
      const from = (pointer >> 2) + n * OBJ_STRIDE;
      const index = i32[from + Obj.Index];
      this.holdSlot(index);
      const at = index * OBJ_STRIDE;
      this.records.set(i32.subarray(from, from + OBJ_STRIDE), at);
      let o = this.held[index];
      if (!o) o = this.held[index] = blankObject();
      for (let word = 0; word < OBJ_STRIDE; word++) this.readWord(o, at, word);
      this.membersChanged = true;
    }
  }

  /** The changed words of objects the page holds: pairs of slot index * OBJ_STRIDE + word, value. */
  private readChanges(pointer: number, count: number): void {
    const i32 = this.module.HEAP32;
    const records = this.records;
    for (let n = 0, at = pointer >> 2; n < count; n++, at += 2) {
      const place = i32[at];
      const index = (place / OBJ_STRIDE) | 0;
      const o = this.held[index];
      if (!o) continue;
      records[place] = i32[at + 1];
      this.readWord(o, index * OBJ_STRIDE, place - index * OBJ_STRIDE);
    }
  }

  private holdSlot(index: number): void {
    if ((index + 1) * OBJ_STRIDE <= this.records.length) return;
    const grown = new Int32Array(Math.max(index + 1, 2 * (this.records.length / OBJ_STRIDE)) * OBJ_STRIDE);
    grown.set(this.records);
    this.records = grown;
    this.recordFloats = new Float32Array(grown.buffer);
  }

  /** `view.objects`, in slot order, when objects came or went. */
  private listObjects(): void {
    const objects = this.view.objects;
    objects.length = 0;
    for (const o of this.held) if (o) objects.push(o);
    this.membersChanged = false;
  }

  /** Sets the field of word `word` of the record at `at` in the held records. */
  private readWord(o: ViewObject, at: number, word: number): void {
    const i32 = this.records;
    const f32 = this.recordFloats;
    const b = at + word;
    switch (word) {
      case Obj.Index: o.index = i32[b]; o.key = i32[at + Obj.Generation] * 1048576 + o.index; return;
      case Obj.Generation: o.key = i32[b] * 1048576 + i32[at + Obj.Index]; return;
      case Obj.Parent: o.parent = i32[b]; return;
      case Obj.Name: o.name = this.str(i32[b]) ?? ''; return;
      case Obj.Mesh: o.mesh = this.str(i32[b]); return;
      case Obj.Material: o.material = this.str(i32[b]); return;
      case Obj.State: o.state = this.str(i32[b]); return;
      case Obj.StateTime: o.stateTime = f32[b]; return;
      case Obj.Triggers: o.triggers = i32[b]; return;
      case Obj.LastTrigger: o.lastTrigger = this.str(i32[b]); return;
      case Obj.Text: o.text = this.str(i32[b]); return;
      case Obj.Flags: o.flags = i32[b]; return;
      case Obj.Effect: o.effect = f32[b]; return;
      case Obj.Shake: o.shake = f32[b]; return;
      case Obj.Speed: o.speed = f32[b]; return;
      case Obj.Priority: o.priority = i32[b]; return;
      case Obj.Kind: o.kind = i32[b] as Kind; return;
      case Obj.FlightFrom: o.flight.from = i32[b]; return;
      case Obj.FlightTo: o.flight.to = i32[b]; return;
      case Obj.FlightStyle: o.flight.style = i32[b]; return;
      case Obj.FlightPhase: o.flight.phase = f32[b]; return;
      case Obj.FlightStrikes: case Obj.FlightStrikes + 1: o.flight.strikes[word - Obj.FlightStrikes] = f32[b]; return;
    }
    if (word < Obj.Rotation) o.position[word - Obj.Position] = f32[b];
    else if (word < Obj.Scale) o.rotation[word - Obj.Rotation] = f32[b];
    else if (word < Obj.Mesh) o.scale[word - Obj.Scale] = f32[b];
  }

  private readWidgets(pointer: number, count: number, stride: number, textStart: number): void {
    const i32 = this.module.HEAP32;
    const f32 = this.module.HEAPF32;
    const heap16 = this.module.HEAPU16;
    const widgets = this.view.widgets;
    widgets.length = 0;
    for (let n = 0; n < count; n++) {
      const b = (pointer >> 2) + n * stride;
      const flags = i32[b + Wid.Flags];
      const w: WidgetState = {
        name: this.str(i32[b + Wid.Name]) ?? '',
        alive: (flags & WidFlag.Alive) !== 0,
        active: (flags & WidFlag.Active) !== 0,
        text: flags & WidFlag.HasText ? units(heap16, textStart + i32[b + Wid.TextOffset], i32[b + Wid.TextLength]) : null,
        image: (flags & WidFlag.HasImage) !== 0,
        button: (flags & WidFlag.HasButton) !== 0,
        interactable: (flags & WidFlag.Interactable) !== 0,
        slider: (flags & WidFlag.HasSlider) !== 0,
        animator: (flags & WidFlag.HasAnimator) !== 0,
        animatorActive: (flags & WidFlag.AnimatorActive) !== 0,
        scale: [f32[b + Wid.Scale], f32[b + Wid.Scale + 1]],
        fill: f32[b + Wid.Fill],
        color: [f32[b + Wid.Color], f32[b + Wid.Color + 1], f32[b + Wid.Color + 2], f32[b + Wid.Color + 3]],
        sprite: this.str(i32[b + Wid.Sprite]),
        sliderValue: f32[b + Wid.SliderValue],
        position: [f32[b + Wid.Anchored], f32[b + Wid.Anchored + 1]],
        parent: this.str(i32[b + Wid.Parent]),
      };
      widgets.push(w);
    }
  }
}

function blankObject(): ViewObject {
  return {
    key: 0, index: 0, parent: -1, name: '', position: [0, 0, 0], rotation: [0, 0, 0, 1], scale: [1, 1, 1],
    mesh: null, material: null, state: null, stateTime: 0, triggers: 0, lastTrigger: null, text: null, flags: 0,
    effect: 0, shake: 0, speed: 1, priority: 0, kind: 0, flight: { from: -1, to: -1, style: -1, phase: 0, strikes: [0, 0] },
  };
}
