// Plays the clips the core asks for: assets/sounds/<clip>.wav, fetched and decoded once each.
// Browsers start audio only after a user gesture, so the context is resumed on the first one.
import type { SoundRequest } from '../core/View';

export class Audio {
  private context: AudioContext | null = null;
  private readonly buffers = new Map<string, Promise<AudioBuffer | null>>();

  constructor(private readonly base = 'sounds/') {
    const unlock = () => {
      this.ensureContext()?.resume().catch(() => {});
    };
    window.addEventListener('pointerdown', unlock, { passive: true });
    window.addEventListener('keydown', unlock);
  }

  play(requests: readonly SoundRequest[]): void {
    if (requests.length === 0) return;
    const context = this.ensureContext();
    if (!context || context.state !== 'running') return;
    for (const { clip, volume } of requests) {
      this.load(context, clip).then((buffer) => {
        if (!buffer) return;
        const source = context.createBufferSource();
        const gain = context.createGain();
        gain.gain.value = Math.max(0, Math.min(1, volume));
        source.buffer = buffer;
        source.connect(gain).connect(context.destination);
        source.start();
      });
    }
  }

  private ensureContext(): AudioContext | null {
    if (!this.context && typeof AudioContext !== 'undefined') this.context = new AudioContext();
    return this.context;
  }

  private load(context: AudioContext, clip: string): Promise<AudioBuffer | null> {
    let buffer = this.buffers.get(clip);
    if (!buffer) {
      buffer = fetch(this.base + encodeURIComponent(clip) + '.wav')
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(`${r.status}`))))
        .then((data) => context.decodeAudioData(data))
        .catch((error) => {
          console.warn(`audio: no clip ${clip} (${error})`);
          return null;
        });
      this.buffers.set(clip, buffer);
    }
    return buffer;
  }

  dispose(): void { this.context?.close().catch(() => {}); }
}
