// The game's sound effects, made in the page from scripts/sounds.json with the formulas of
// scripts/make_sounds.py, so no clip is fetched: the two must agree sample for sample (the
// browser tests compare this with the committed clips).

/** One effect of scripts/sounds.json. */
export interface SoundSpec {
  name: string;
  kind: 'pop' | 'whoosh' | 'chime' | 'whistle';
  rising?: boolean;
  blasts?: [number, number][];
  base?: number;
  trill?: number;
  glide?: number;
}

/** scripts/sounds.json as a whole. */
export interface SoundTable {
  rate: number;
  peak: number;
  seed: number;
  sounds: SoundSpec[];
}

/** mulberry32, as make_sounds.py's Noise. */
function noise(seed: number): (low: number, high: number) => number {
  let state = seed | 0;
  return (low, high) => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), state | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return low + (high - low) * (((t ^ (t >>> 14)) >>> 0) / 4294967296);
  };
}

type Uniform = ReturnType<typeof noise>;

function pop(rate: number, rng: Uniform): Float64Array {
  const out = new Float64Array(Math.trunc(0.14 * rate));
  let phase = 0;
  for (let i = 0; i < out.length; i++) {
    const t = i / rate;
    phase += (2 * Math.PI * (180 + 720 * Math.exp(-t * 40))) / rate;
    const click = rng(-1, 1) * Math.exp(-t * 900) * 0.3;
    out[i] = Math.sin(phase) * Math.exp(-t * 28) + click;
  }
  return out;
}

function whoosh(rate: number, rng: Uniform, rising: boolean): Float64Array {
  const n = Math.trunc(0.6 * rate);
  const out = new Float64Array(n);
  let low = 0;
  let phase = 0;
  for (let i = 0; i < n; i++) {
    const x = i / n;
    const sweep = rising ? x : 1 - x;
    const alpha = 1 - Math.exp((-2 * Math.PI * (300 + 3200 * sweep * sweep)) / rate);
    low += alpha * (rng(-1, 1) - low);
    phase += (2 * Math.PI * (220 + 440 * sweep)) / rate;
    out[i] = (low * 1.6 + 0.15 * Math.sin(phase)) * Math.pow(Math.sin(Math.PI * x), 1.5);
  }
  return out;
}

function chime(rate: number): Float64Array {
  const out = new Float64Array(Math.trunc(0.8 * rate));
  const partials = [[1.0, 1.0], [2.76, 0.45], [5.4, 0.2], [8.93, 0.08]];
  for (const [start, base] of [[0.0, 1046.5], [0.09, 1568.0]]) {
    const offset = Math.trunc(start * rate);
    for (const [ratio, gain] of partials) {
      const freq = base * ratio;
      if (freq > rate / 2.2) continue;
      const decay = 5 + ratio * 2.5;
      for (let i = 0; i < out.length - offset; i++) {
        const t = i / rate;
        out[offset + i] += gain * Math.sin(2 * Math.PI * freq * t) * Math.exp(-t * decay);
      }
    }
  }
  return out;
}

function whistle(rate: number, rng: Uniform, blasts: [number, number][], base: number, trill: number, glide: number): Float64Array {
  const seconds = Math.max(...blasts.map(([s, d]) => s + d)) + 0.02;
  const out = new Float64Array(Math.trunc(seconds * rate));
  for (const [start, length] of blasts) {
    const offset = Math.trunc(start * rate);
    const n = Math.trunc(length * rate);
    let phase = 0;
    for (let i = 0; i < n; i++) {
      const t = i / rate;
      const warble = Math.sin(2 * Math.PI * trill * t);
      const freq = base * (1 + glide * (i / n)) * (1 + 0.035 * warble);
      phase += (2 * Math.PI * freq) / rate;
      const attack = Math.min(1, t / 0.015);
      const release = Math.min(1, (length - t) / 0.04);
      const breath = rng(-1, 1) * 0.06;
      const tone = Math.sin(phase) + 0.25 * Math.sin(2 * phase);
      out[offset + i] += (tone * (0.75 + 0.25 * warble) + breath) * attack * release;
    }
  }
  return out;
}

/** Short ramps at both ends and the table's peak, as the clips are written. */
function finish(signal: Float64Array, table: SoundTable): Float32Array<ArrayBuffer> {
  const n = Math.min(Math.trunc(0.005 * table.rate), Math.trunc(signal.length / 2));
  for (let i = 0; i < n; i++) {
    signal[i] *= i / n;
    signal[signal.length - 1 - i] *= i / n;
  }
  let top = 0;
  for (const s of signal) top = Math.max(top, Math.abs(s));
  const scale = table.peak / (top || 1);
  return Float32Array.from(signal, (s) => s * scale);
}

/** The named effect's samples at the table's rate, or null for a name the table lacks. */
export function synthesize(table: SoundTable, name: string): Float32Array<ArrayBuffer> | null {
  const index = table.sounds.findIndex((s) => s.name === name);
  if (index < 0) return null;
  const sound = table.sounds[index];
  const rng = noise(table.seed + index);
  const rate = table.rate;
  switch (sound.kind) {
    case 'pop': return finish(pop(rate, rng), table);
    case 'whoosh': return finish(whoosh(rate, rng, !!sound.rising), table);
    case 'chime': return finish(chime(rate), table);
    case 'whistle': return finish(whistle(rate, rng, sound.blasts ?? [], sound.base ?? 0, sound.trill ?? 0, sound.glide ?? 0), table);
  }
}
