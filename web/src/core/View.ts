// Layout of the view the core writes after each frame; mirrors app/web/ViewWriter.h.

export const enum Header {
  Frame, StringsReset, StringsPtr, StringsUnits, StringsCount, ObjectsPtr, ObjectCount, ObjectStride,
  WidgetsPtr, WidgetCount, WidgetStride, TextPtr, TextUnits, SoundsPtr, SoundCount, HapticsPtr, HapticCount,
  LogPtr, LogCount, Time, TimeScale, Scene, StepMs, ViewMs, ServicesPtr,
}

export const enum Obj {
  Index, Generation, Parent, Name, Position, Rotation = Position + 3, Scale = Rotation + 4, Mesh = Scale + 3,
  Material, State, StateTime, Triggers, LastTrigger, Text, Flags, Effect, Shake, Speed, Priority,
}

export const enum ObjFlag {
  Renderer = 1, Mesh = 2, Particle = 4, ParticlePlaying = 8, TextMesh = 16, Animator = 32, Camera = 64,
  VirtualCamera = 128,
}

export const enum Wid {
  Name, Flags, TextOffset, TextLength, Scale, Fill = Scale + 2, Color, Sprite = Color + 4, SliderValue,
  Anchored, Parent = Anchored + 2,
}

export const enum WidFlag {
  Alive = 1, Active = 2, HasText = 4, HasImage = 8, HasButton = 16, Interactable = 32, HasSlider = 64,
  HasAnimator = 128, AnimatorActive = 256,
}

/** One object outside the interface, in the core's world space (left-handed, y up). */
export interface ViewObject {
  key: number;            // slot index and generation: stable while the object lives
  index: number;
  parent: number;         // slot index of the parent, -1 for a root
  name: string;
  position: [number, number, number];
  rotation: [number, number, number, number];
  scale: [number, number, number];
  mesh: string | null;
  material: string | null;
  state: string | null;
  stateTime: number;
  triggers: number;
  lastTrigger: string | null;
  text: string | null;
  flags: number;
  effect: number;         // particle start lifetime, or camera field of view
  shake: number;
  speed: number;
  priority: number;
}

/** One widget as the core last reported it. */
export interface WidgetState {
  name: string;
  alive: boolean;
  active: boolean;
  text: string | null;    // null when the widget has no Text
  image: boolean;
  button: boolean;
  interactable: boolean;
  slider: boolean;
  animator: boolean;       // has an animator; `animatorActive` is its bool "Active"
  animatorActive: boolean;
  scale: [number, number];
  fill: number;
  color: [number, number, number, number];
  sprite: string | null;
  sliderValue: number;
  position: [number, number];
  parent: string | null;
}

export const enum Svc {
  Flags, AdFormat, AdSecondsLeft, AdPlacement, AdNetwork, AdUnit, BannerNetwork, BannerTop, ConsentStatus,
  InterstitialShows, RewardedShows, BannerShows, AdClicks, AdRevenue, AdLoads, AdLoadFailures, AdProfile,
  EventsPtr, EventCount, RemotePtr, RemoteCount,
}

export const enum SvcFlag {
  HasAds = 1, HasConsent = 2, HasAnalytics = 4, ConsentForm = 8, Reachable = 16, ForcedOffline = 32, AdsStarted = 64,
  RemoteReady = 128,
}

export const CONSENT_STATUSES = ['Unknown', 'NotRequired', 'Required', 'Obtained'] as const;

/** The stand-in services as the core reports them: their screens and the developer console. */
export interface ServicesView {
  hasAds: boolean;
  hasConsent: boolean;
  hasAnalytics: boolean;
  /** The full-screen ad on screen, or null. */
  ad: { format: 'interstitial' | 'rewarded'; secondsLeft: number; placement: string; network: string; unit: string } | null;
  /** The banner on screen, or null. */
  banner: { network: string; top: boolean } | null;
  consentForm: boolean;       // the consent form waits for the player's answer
  consentStatus: string | null;
  reachable: boolean;
  forcedOffline: boolean;
  adsStarted: boolean;
  shows: { interstitial: number; rewarded: number; banner: number };
  clicks: number;
  revenue: number;
  loads: number;
  loadFailures: number;
  adProfile: string | null;
  events: string[];           // event log lines sent this frame
  remoteReady: boolean;
  remote: Map<string, string | null>;  // kept between frames; refreshed now and then
}

export interface SoundRequest { clip: string; volume: number; }
export interface LogEntry { severity: 'info' | 'warning' | 'error'; text: string; }

/** What one frame of the core reports. Arrays are reused: read them before the next step. */
export interface View {
  frame: number;
  time: number;
  timeScale: number;
  scene: number;
  objects: ViewObject[];
  widgets: WidgetState[];   // only the widgets that changed (or went away) this frame
  sounds: SoundRequest[];
  haptics: number[];
  log: LogEntry[];
  services: ServicesView;
  stepMs: number;   // the core's own time for the game's frame
  viewMs: number;   // the core's time writing this view
}
