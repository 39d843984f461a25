#!/usr/bin/env python3
"""Makes the game's sound clips (content/sounds/*.wav): short synthesised effects, 22050 Hz, mono,
16-bit PCM. Deterministic: the same script always writes the same files.

    python3 scripts/make_sounds.py [OUTPUT_DIR]
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def envelope(i, n, attack=0.005, release=0.05):
    t = i / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (n - i) / RATE / release) if release > 0 else 1.0
    return a * r


def tone(seconds, freq_at, gain=0.6, attack=0.005, release=0.05, harmonics=(1.0,)):
    n = int(seconds * RATE)
    out, phase = [], 0.0
    for i in range(n):
        phase += 2 * math.pi * freq_at(i / n) / RATE
        s = sum(h * math.sin(phase * (k + 1)) for k, h in enumerate(harmonics))
        out.append(gain * envelope(i, n, attack, release) * s / sum(harmonics))
    return out


def noise(seconds, gain, cutoff_at, seed, decay=0.0):
    rng = random.Random(seed)
    n = int(seconds * RATE)
    out, low = [], 0.0
    for i in range(n):
        # One-pole low-pass whose corner moves over the sound.
        alpha = 1 - math.exp(-2 * math.pi * cutoff_at(i / n) / RATE)
        low += alpha * (rng.uniform(-1, 1) - low)
        fade = math.exp(-decay * i / RATE) if decay else 1.0
        out.append(gain * envelope(i, n, 0.01, 0.08) * fade * low * 3)
    return out


def concat(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


SOUNDS = {
    # A short, bright tick for buttons.
    "button": lambda: tone(0.06, lambda u: 1800 - 600 * u, 0.5, 0.001, 0.03, (1.0, 0.3)),
    # A rising three-note chime.
    "success": lambda: concat(*(tone(0.12, lambda u, f=f: f, 0.5, 0.003, 0.06, (1.0, 0.4, 0.2))
                                for f in (523.25, 659.25, 783.99)), tone(0.3, lambda u: 1046.5, 0.45, 0.003, 0.25,
                                                                          (1.0, 0.4, 0.2))),
    # Air rushing past: noise whose brightness rises and falls.
    "woosh": lambda: noise(0.35, 0.5, lambda u: 300 + 2500 * math.sin(math.pi * u), 7),
    # A quick pop: a falling sine blip.
    "pop": lambda: tone(0.08, lambda u: 900 * (1 - 0.6 * u), 0.6, 0.001, 0.04),
    # A rising sweep while a bar fills.
    "bar_fill": lambda: tone(0.5, lambda u: 300 + 700 * u, 0.4, 0.01, 0.05, (1.0, 0.5)),
    # A dull boom: low noise that dies away.
    "explosion": lambda: noise(0.7, 0.9, lambda u: 900 * (1 - u) + 80, 11, decay=5.0),
}


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples))


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content", "sounds")
    os.makedirs(out_dir, exist_ok=True)
    for name, make in SOUNDS.items():
        write(os.path.join(out_dir, name + ".wav"), make())
        print("wrote", os.path.join(out_dir, name + ".wav"))


if __name__ == "__main__":
    main()
