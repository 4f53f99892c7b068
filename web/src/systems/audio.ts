// Plays the clips the core asks for. Nothing is fetched: each clip is synthesized in the page
// from scripts/sounds.json (see synth.ts), on its first use or, once sound can play, in idle
// time, one clip per idle slot so no frame waits on it. Browsers start audio only after a user
// gesture, so the context is resumed on the first one. The page's own sounds (a soft kick) are
// synthesized here too.
import type { SoundRequest } from '../core/View';
import { synthesize, type SoundTable } from './synth';

/** Kicks closer together than this (ms) are heard as one: 24 jugglers kick many times a second. */
const KICK_GAP_MS = 70;

export class Audio {
  private context: AudioContext | null = null;
  private readonly buffers = new Map<string, AudioBuffer | null>();
  private kickBuffer: AudioBuffer | null = null;
  private lastKick = 0;
  /** The core's volume of its last sound: 0 while the player has switched sound off. */
  private volume = 1;

  constructor(private readonly table: SoundTable) {
    const unlock = () => {
      const context = this.ensureContext();
      context?.resume().then(() => this.prepareInIdleTime(context), () => {});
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
      const buffer = this.clip(context, clip);
      if (buffer) this.start(context, buffer, Math.max(0, Math.min(1, volume)));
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

  /** The clip's buffer, made now if it is not yet; null (said once) for a name the table lacks. */
  private clip(context: AudioContext, name: string): AudioBuffer | null {
    let buffer = this.buffers.get(name);
    if (buffer === undefined) {
      const samples = synthesize(this.table, name);
      if (!samples) console.warn(`audio: no sound named ${name}`);
      buffer = samples ? context.createBuffer(1, samples.length, this.table.rate) : null;
      buffer?.copyToChannel(samples!, 0);
      this.buffers.set(name, buffer);
    }
    return buffer;
  }

  /** Makes the clips not yet asked for, one per idle slot. */
  private prepareInIdleTime(context: AudioContext): void {
    const next = this.table.sounds.find((s) => !this.buffers.has(s.name));
    if (!next) return;
    const idle = window.requestIdleCallback ?? ((run: () => void) => setTimeout(run, 50));
    idle(() => {
      this.clip(context, next.name);
      this.prepareInIdleTime(context);
    });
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
