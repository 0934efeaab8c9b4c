#!/usr/bin/env python3
"""Writes the game's sounds: the cursor's effects and the explosion, synthesised, and the
announcer's lines, spoken by espeak-ng. Every file is 16-bit mono PCM WAV at 11025 Hz, which keeps the
committed files small and is enough for a voice and short effects.

    python3 sounds.py DATA_FOLDER
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 11025

# File stem under Sounds/Announcer and the words spoken.
ANNOUNCER = [
    ("WhiteOnMove", "White to move."),
    ("BlackOnMove", "Black to move."),
    ("FirstBlood", "First blood!"),
    ("Hit1", "Nice hit!"),
    ("Hit2", "Direct hit!"),
    ("Hit3", "Got one!"),
    ("Hit4", "Taken down!"),
    ("Hit5", "Another one falls!"),
    ("Move1", "Interesting move."),
    ("Move2", "Bold move."),
    ("Move3", "Hmm. Let us see."),
    ("Move4", "Good thinking."),
    ("Move5", "Is that wise?"),
    ("Move6", "Careful now."),
    ("Move7", "The plot thickens."),
    ("Move8", "A daring choice."),
    ("Move9", "Well played."),
    ("Move10", "Keep it up."),
    ("Monkey1", "Did a monkey make that move?"),
    ("Monkey2", "My monkey plays better than that!"),
    ("Monkey3", "Monkey business!"),
    ("WhiteCastle", "White castles."),
    ("BlackCastle", "Black castles."),
    ("QueenLost", "The queen has fallen!"),
    ("WhiteInCheck", "White is in check!"),
    ("BlackInCheck", "Black is in check!"),
    ("WhiteInMate", "Checkmate! White is beaten."),
    ("BlackInMate", "Checkmate! Black is beaten."),
    ("Welcome1", "Welcome to Tavri Chess!"),
    ("Welcome2", "Let the battle begin!"),
]

VOICE = ["-v", "en-us+announcer", "-s", "145", "-p", "38", "-a", "170"]


def write_wav(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def normalise(samples, peak=0.9):
    top = max((abs(s) for s in samples), default=0) or 1.0
    return [s * peak / top for s in samples]


def envelope(n, attack, release):
    a, r = int(attack * RATE), int(release * RATE)
    return [min(1.0, i / a if a else 1.0, (n - i) / r if r else 1.0) for i in range(n)]


def tone(freq_from, freq_to, seconds, shape=math.sin):
    n = int(seconds * RATE)
    out, phase = [], 0.0
    for i in range(n):
        f = freq_from + (freq_to - freq_from) * i / n
        phase += 2 * math.pi * f / RATE
        out.append(shape(phase))
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def square(phase):
    return 1.0 if math.sin(phase) >= 0 else -1.0


def select_sound():
    a = tone(660, 880, 0.07)
    b = tone(990, 1320, 0.09)
    s = a + b
    return normalise([x * e for x, e in zip(s, envelope(len(s), 0.004, 0.05))], 0.7)


def deselect_sound():
    a = tone(990, 880, 0.07)
    b = tone(700, 520, 0.1)
    s = a + b
    return normalise([x * e for x, e in zip(s, envelope(len(s), 0.004, 0.06))], 0.7)


def error_sound():
    beep = [x * 0.5 + y * 0.3 for x, y in zip(tone(150, 140, 0.12, square), tone(302, 298, 0.12))]
    gap = [0.0] * int(0.05 * RATE)
    s = beep + gap + beep
    return normalise([x * e for x, e in zip(s, envelope(len(s), 0.005, 0.03))], 0.6)


def explosion_sound():
    rnd = random.Random(1977)
    n = int(1.6 * RATE)
    out, low, lower = [], 0.0, 0.0
    for i in range(n):
        t = i / RATE
        noise = rnd.uniform(-1, 1)
        # Two one-pole low passes: a crack that darkens into a rumble.
        k = 0.5 * math.exp(-t * 3.0) + 0.04
        low += k * (noise - low)
        lower += 0.02 * (low - lower)
        boom = math.sin(2 * math.pi * (55 - 20 * t) * t) * math.exp(-t * 2.5)
        out.append((low * 0.9 + lower * 3.0 + boom * 0.6) * math.exp(-t * 2.2) * min(1.0, t / 0.004))
    return normalise(out, 0.95)


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            raise RuntimeError("espeak-ng gave an unexpected format")
        rate = w.getframerate()
        data = w.readframes(w.getnframes())
    samples = [v / 32768.0 for (v,) in struct.iter_unpack("<h", data)]
    if rate == 2 * RATE:  # espeak-ng speaks at 22050 Hz: average pairs, a low pass before halving
        return [(samples[i] + samples[i + 1]) / 2 for i in range(0, len(samples) - 1, 2)]
    if rate != RATE:
        raise RuntimeError("espeak-ng spoke at %d Hz" % rate)
    return samples


def trim(samples, threshold=0.01, pad=0.03):
    loud = [i for i, s in enumerate(samples) if abs(s) > threshold]
    if not loud:
        return samples
    p = int(pad * RATE)
    return samples[max(0, loud[0] - p):min(len(samples), loud[-1] + p)]


def hall(samples):
    """A short echo, as from the stands of an arena."""
    out = samples + [0.0] * int(0.3 * RATE)
    for delay, gain in ((0.075, 0.28), (0.16, 0.16), (0.27, 0.08)):
        d = int(delay * RATE)
        for i, s in enumerate(samples):
            out[i + d] += s * gain
    return out


def speak(text):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "line.wav")
        subprocess.run(["espeak-ng", *VOICE, "-w", path, text], check=True)
        spoken = trim(read_wav(path))
    s = normalise(hall(spoken), 0.9)
    return [x * e for x, e in zip(s, envelope(len(s), 0.002, 0.05))]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: sounds.py DATA_FOLDER")
    root = os.path.join(sys.argv[1], "Sounds")
    write_wav(os.path.join(root, "Select.wav"), select_sound())
    write_wav(os.path.join(root, "Deselect.wav"), deselect_sound())
    write_wav(os.path.join(root, "Error.wav"), error_sound())
    write_wav(os.path.join(root, "Explosion.wav"), explosion_sound())
    for stem, words in ANNOUNCER:
        write_wav(os.path.join(root, "Announcer", stem + ".wav"), speak(words))


if __name__ == "__main__":
    main()
