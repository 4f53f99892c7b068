// Plays the clips the core asks for: assets/sounds/<clip>.wav, all fetched at start (they are
// small) and decoded once each. A clip that failed to load is fetched again on a later request,
// not remembered as missing. Browsers start audio only after a user gesture, so the context is
// resumed on the first one. The page's own sounds (a soft kick) are synthesized here.
import type { SoundRequest } from '../core/View';

/** A failed clip is asked for again no sooner than this (ms). */
const RETRY_MS = 2000;
/** Kicks closer together than this (ms) are heard as one: 24 jugglers kick many times a second. */
const KICK_GAP_MS = 70;

export class Audio {
  private context: AudioContext | null = null;
  private readonly data = new Map<string, Promise<ArrayBuffer>>();
  private readonly buffers = new Map<string, Promise<AudioBuffer>>();
  private readonly failedAt = new Map<string, number>();
  private kickBuffer: AudioBuffer | null = null;
  private lastKick = 0;
  /** The core's volume of its last sound: 0 while the player has switched sound off. */
  private volume = 1;

  constructor(private readonly base = 'sounds/', clips: readonly string[] = []) {
    for (const clip of clips) void this.fetchData(clip).catch(() => {});
    const unlock = () => {
      this.ensureContext()?.resume().catch(() => {});
    };
    window.addEventListener('pointerdown', unlock, { passive: true });
    window.addEventListener('keydown', unlock);
  }

  play(requests: readonly SoundRequest[]): void {
    if (requests.length === 0) return;
    this.volume = Math.max(0, Math.min(1, requests[requests.length - 1].volume));
    const context = this.ensureContext();
    if (!context || context.state !== 'running') return;
    for (const { clip, volume } of requests) {
      this.load(context, clip).then((buffer) => {
        if (buffer) this.start(context, buffer, Math.max(0, Math.min(1, volume)));
      });
    }
  }

  /** The settings panel's sound switch, while it is open: the page's own sounds follow it at once. */
  followSwitch(soundOn: boolean): void { this.volume = soundOn ? 1 : 0; }

  /** A soft kick, at the sound setting's volume; `strength` 0..1 shades it. */
  kick(strength = 0.5): void {
    const context = this.context;
    if (!context || context.state !== 'running' || this.volume === 0) return;
    const now = performance.now();
    if (now - this.lastKick < KICK_GAP_MS) return;
    this.lastKick = now;
    this.kickBuffer ??= synthKick(context);
    this.start(context, this.kickBuffer, this.volume * (0.12 + 0.12 * strength), 0.9 + Math.random() * 0.25);
  }

  private start(context: AudioContext, buffer: AudioBuffer, volume: number, rate = 1): void {
    const source = context.createBufferSource();
    const gain = context.createGain();
    gain.gain.value = volume;
    source.buffer = buffer;
    source.playbackRate.value = rate;
    source.connect(gain).connect(context.destination);
    source.start();
  }

  private ensureContext(): AudioContext | null {
    if (!this.context && typeof AudioContext !== 'undefined') this.context = new AudioContext();
    return this.context;
  }

  private fetchData(clip: string): Promise<ArrayBuffer> {
    let data = this.data.get(clip);
    if (!data) {
      data = fetch(this.base + encodeURIComponent(clip) + '.wav')
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(`HTTP ${r.status}`))));
      data.catch(() => { this.data.delete(clip); });
      this.data.set(clip, data);
    }
    return data;
  }

  private load(context: AudioContext, clip: string): Promise<AudioBuffer | null> {
    let buffer = this.buffers.get(clip);
    if (!buffer) {
      const failed = this.failedAt.get(clip);
      if (failed !== undefined && performance.now() - failed < RETRY_MS) return Promise.resolve(null);
      buffer = this.fetchData(clip).then((data) => context.decodeAudioData(data.slice(0)));
      this.buffers.set(clip, buffer);
      buffer.catch((error) => {
        // Forgotten, so the next request fetches it again (the connection may be back).
        this.buffers.delete(clip);
        this.failedAt.set(clip, performance.now());
        console.warn(`audio: clip ${clip} did not load (${error}); it is asked for again on its next use`);
      });
    }
    return buffer.catch(() => null);
  }

  dispose(): void { this.context?.close().catch(() => {}); }
}

/** A short, soft thump: a falling sine with a touch of filtered noise for the leather. */
function synthKick(context: AudioContext): AudioBuffer {
  const rate = context.sampleRate;
  const length = Math.floor(rate * 0.12);
  const buffer = context.createBuffer(1, length, rate);
  const out = buffer.getChannelData(0);
  let phase = 0;
  let noise = 0;
  for (let i = 0; i < length; i++) {
    const t = i / rate;
    const freq = 150 * Math.exp(-t * 30) + 55;
    phase += (2 * Math.PI * freq) / rate;
    noise = noise * 0.6 + (Math.random() * 2 - 1) * 0.4;
    const body = Math.sin(phase) * Math.exp(-t * 38);
    const slap = noise * Math.exp(-t * 160) * 0.35;
    out[i] = (body + slap) * Math.min(1, i / (rate * 0.002));
  }
  return buffer;
}
