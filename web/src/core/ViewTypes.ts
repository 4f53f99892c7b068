// The view as the page holds it once read: decoded records over the layout of View.ts.
import type { FlightStyle, Kind } from './View';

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
  kind: Kind;             // what the object is, as the core built it
  flight: BallFlight;     // a ball's flight; `from` is -1 for every other object
}

/** What the core says of a ball's flight between its juggler's two players. */
export interface BallFlight {
  from: number;           // slot index of the player the ball leaves at the first strike, -1 without a flight
  to: number;             // slot index of the player it leaves at the second strike
  style: FlightStyle | -1;
  phase: number;          // the juggler's time within its cycle, 0..1
  strikes: [number, number];  // cycle times of the two strikes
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
  money: number;            // the money the player holds (the page formats it)
  objects: ViewObject[];    // every object the core sends, kept from view to view, in slot order
  widgets: WidgetState[];   // only the widgets that changed (or went away) this frame
  sounds: SoundRequest[];
  haptics: number[];
  log: LogEntry[];
  services: ServicesView;
  stepMs: number;   // the core's own time for the game's frame
  viewMs: number;   // the core's time writing this view
  closed: string | null;  // why the app closed (it is not stepped any more), null while it runs
}
