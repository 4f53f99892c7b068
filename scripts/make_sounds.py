#!/usr/bin/env python3
"""Synthesizes the game's sound effects into assets/sounds/ (mono, 16-bit, 22050 Hz).

The effects and their parameters are listed in scripts/sounds.json; the page synthesizes the
same effects from the same file (web/src/systems/synth.ts), sample for sample, so it fetches
no sound at all. Change a formula here and there together: the browser tests compare the two.
Standard library only and a fixed random seed, so every run writes the same bytes.
Usage: python3 scripts/make_sounds.py [output folder]
"""

import json
import math
import os
import struct
import sys
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "sounds.json"), encoding="utf-8") as _f:
    SOUNDS = json.load(_f)
RATE = SOUNDS["rate"]
PEAK = SOUNDS["peak"]  # leaves headroom when several effects overlap


class Noise:
    """mulberry32: a tiny generator that JavaScript reproduces bit for bit."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def uniform(self, low, high):
        self.state = (self.state + 0x6D2B79F5) & 0xFFFFFFFF
        t = self.state
        t = ((t ^ (t >> 15)) * (t | 1)) & 0xFFFFFFFF
        t ^= (t + (((t ^ (t >> 7)) * (t | 61)) & 0xFFFFFFFF)) & 0xFFFFFFFF
        t = (t ^ (t >> 14)) & 0xFFFFFFFF
        return low + (high - low) * (t / 4294967296)


def samples(seconds):
    return range(int(seconds * RATE))


def fade(signal, seconds=0.005):
    """Short ramps at both ends, so no effect starts or stops with a click."""
    n = min(int(seconds * RATE), len(signal) // 2)
    for i in range(n):
        g = i / n
        signal[i] *= g
        signal[-1 - i] *= g
    return signal


def normalize(signal):
    top = max(abs(s) for s in signal) or 1.0
    return [s * PEAK / top for s in signal]


def write(folder, name, signal):
    signal = normalize(fade(signal))
    frames = b"".join(struct.pack("<h", int(round(s * 32767))) for s in signal)
    with wave.open(os.path.join(folder, name + ".wav"), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def pop(rng):
    """A bubble pop: a sine whose pitch drops fast, with a tiny noise click at the front."""
    out, phase = [], 0.0
    for i in samples(0.14):
        t = i / RATE
        freq = 180 + 720 * math.exp(-t * 40)
        phase += 2 * math.pi * freq / RATE
        click = rng.uniform(-1, 1) * math.exp(-t * 900) * 0.3
        out.append(math.sin(phase) * math.exp(-t * 28) + click)
    return out


def whoosh(rng, rising):
    """Air rushing past: noise through a low-pass whose cutoff sweeps, under a soft swell."""
    seconds = 0.6
    out, low, phase = [], 0.0, 0.0
    n = int(seconds * RATE)
    for i in range(n):
        x = i / n
        sweep = x if rising else 1 - x
        cutoff = 300 + 3200 * sweep * sweep
        alpha = 1 - math.exp(-2 * math.pi * cutoff / RATE)
        low += alpha * (rng.uniform(-1, 1) - low)
        # A faint tone that follows the sweep gives the whoosh its direction.
        phase += 2 * math.pi * (220 + 440 * sweep) / RATE
        swell = math.sin(math.pi * x) ** 1.5
        out.append((low * 1.6 + 0.15 * math.sin(phase)) * swell)
    return out


def chime(rng):
    """A bright bell: two notes a fifth apart, each with inharmonic bell partials."""
    out = [0.0] * int(0.8 * RATE)
    partials = [(1.0, 1.0), (2.76, 0.45), (5.4, 0.2), (8.93, 0.08)]
    for start, base in ((0.0, 1046.5), (0.09, 1568.0)):
        offset = int(start * RATE)
        for ratio, gain in partials:
            freq = base * ratio
            if freq > RATE / 2.2:
                continue
            decay = 5 + ratio * 2.5
            for i in range(len(out) - offset):
                t = i / RATE
                out[offset + i] += gain * math.sin(2 * math.pi * freq * t) * math.exp(-t * decay)
    return out


def whistle(rng, blasts, base, trill, glide=0.0):
    """A referee's pea whistle: a high tone warbled by the pea, in one or more blasts.

    blasts: (start, length) pairs in seconds; trill: warble rate in Hz; glide: pitch rise
    over each blast as a fraction of the base pitch."""
    seconds = max(s + d for s, d in blasts) + 0.02
    out = [0.0] * int(seconds * RATE)
    for start, length in blasts:
        offset, n, phase = int(start * RATE), int(length * RATE), 0.0
        for i in range(n):
            t = i / RATE
            x = i / n
            warble = math.sin(2 * math.pi * trill * t)
            freq = base * (1 + glide * x) * (1 + 0.035 * warble)
            phase += 2 * math.pi * freq / RATE
            attack = min(1.0, t / 0.015)
            release = min(1.0, (length - t) / 0.04)
            breath = rng.uniform(-1, 1) * 0.06
            tone = math.sin(phase) + 0.25 * math.sin(2 * phase)
            out[offset + i] += (tone * (0.75 + 0.25 * warble) + breath) * attack * release
    return out


def synthesize(sound):
    """One effect of sounds.json; each draws its noise from its own seeded generator, so the
    page can make any one of them alone."""
    rng = Noise(SOUNDS["seed"] + SOUNDS["sounds"].index(sound))
    kind = sound["kind"]
    if kind == "pop":
        return pop(rng)
    if kind == "whoosh":
        return whoosh(rng, sound["rising"])
    if kind == "chime":
        return chime(rng)
    return whistle(rng, sound["blasts"], sound["base"], sound["trill"], sound.get("glide", 0.0))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "assets", "sounds")
    os.makedirs(folder, exist_ok=True)
    for sound in SOUNDS["sounds"]:
        write(folder, sound["name"], synthesize(sound))


if __name__ == "__main__":
    main()
