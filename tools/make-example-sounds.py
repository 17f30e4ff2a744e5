#!/usr/bin/python3
"""Writes the example games' sound files into examples/sounds/ (or the folder given): small WAV
files of the formats the kit reads, each a few tens of milliseconds of synthesised sound, and the
WAV from which tools/make-example-sounds.sh makes the one Ogg Vorbis file with oggenc.

    make-example-sounds.py [FOLDER]

The sounds are synthesised from plain arithmetic, so the same script writes the same files."""

import math
import os
import struct
import sys
import wave


def write(path, rate, channels, width, frames):
    """frames: a list of tuples of floats in -1..1, one per channel."""
    with wave.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(width)
        out.setframerate(rate)
        data = bytearray()
        for frame in frames:
            for value in frame:
                value = max(-1.0, min(1.0, value))
                if width == 1:
                    data.append(int(round(128 + 127 * value)))
                else:
                    data += struct.pack("<h", int(round(32767 * value)))
        out.writeframes(bytes(data))
    print(path)


def envelope(i, count, attack, release):
    """Rises over `attack` frames, falls over the last `release`."""
    return min(1.0, i / attack if attack else 1.0, (count - i) / release if release else 1.0)


def tone(rate, seconds, frequencies, level, attack=0.004, decay=None):
    """A sum of sines, faded in and out, optionally decaying exponentially."""
    count = int(rate * seconds)
    a, r = int(rate * attack), int(rate * 0.01)
    frames = []
    for i in range(count):
        t = i / rate
        value = sum(math.sin(2 * math.pi * f * t) for f in frequencies) / len(frequencies)
        gain = level * envelope(i, count, a, r)
        if decay:
            gain *= math.exp(-t / decay)
        frames.append(value * gain)
    return frames


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "examples", "sounds")
    os.makedirs(folder, exist_ok=True)

    # pong: the ball off a paddle or a wall. 8-bit mono at 22,050 Hz.
    bounce = tone(22050, 0.06, [660, 1320], 0.8, decay=0.03)
    write(os.path.join(folder, "bounce.wav"), 22050, 1, 1, [(v,) for v in bounce])

    # pong: a point. 16-bit stereo at 44,100 Hz: two notes up, the second a little to the right.
    first = tone(44100, 0.12, [523.25], 0.6)
    second = tone(44100, 0.2, [783.99], 0.6, decay=0.12)
    frames = [(v, 0.7 * v) for v in first] + [(0.7 * v, v) for v in second]
    write(os.path.join(folder, "point.wav"), 44100, 2, 2, frames)

    # snake: an apple eaten. 16-bit mono at 48,000 Hz: a quick rising chirp.
    rate, count = 48000, int(48000 * 0.09)
    phase, chirp = 0.0, []
    for i in range(count):
        frequency = 400 + 900 * i / count
        phase += 2 * math.pi * frequency / rate
        chirp.append(0.7 * math.sin(phase) * envelope(i, count, 100, 480))
    write(os.path.join(folder, "eat.wav"), rate, 1, 2, [(v,) for v in chirp])

    # Both games: the end of a game, three falling notes. Mono at 22,050 Hz, made into Ogg Vorbis
    # by make-example-sounds.sh.
    notes = []
    for frequency in (392.0, 329.63, 261.63):
        notes += tone(22050, 0.22, [frequency, frequency * 2], 0.7, decay=0.15)
    write(os.path.join(folder, "end.source.wav"), 22050, 1, 2, [(v,) for v in notes])


if __name__ == "__main__":
    main()
