#!/usr/bin/env python3
"""Draws the example programs' pictures, pixel by pixel, from the letters below, and writes them as
PNG files (8-bit RGBA, their transparency as drawn):

  examples/sprites/critter.png   a sheet of ten 16 x 16 frames: a beetle's four steps walking right,
                                 the same four walking left, and two tiles of a meadow
  examples/snake/apple.png       a 16 x 16 apple

    python3 tools/draw-example-pictures.py [REPOSITORY]
"""
import os
import struct
import sys
import zlib

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")

# Each letter is one colour: red, green, blue, alpha. "." is transparent; "s" (the beetle's
# shadow) and "a" (the apple's softened edge) are between.
PALETTE = {
    ".": (0, 0, 0, 0),
    "k": (40, 24, 24, 255),     # outline
    "r": (204, 44, 40, 255),    # shell
    "R": (246, 122, 96, 255),   # shine on the shell
    "d": (28, 20, 20, 255),     # spots
    "b": (44, 40, 56, 255),     # head
    "w": (250, 250, 240, 255),  # eye
    "l": (36, 30, 30, 255),     # legs
    "s": (0, 0, 0, 72),         # shadow
    "g": (96, 168, 72, 255),    # grass
    "G": (72, 140, 56, 255),    # darker blades
    "L": (136, 200, 100, 255),  # lighter blades
    "y": (250, 210, 50, 255),   # flower's heart
    "p": (252, 252, 252, 255),  # petals
    "A": (214, 36, 40, 255),    # apple
    "a": (214, 36, 40, 128),    # apple's softened edge
    "H": (250, 150, 140, 255),  # shine on the apple
    "t": (110, 70, 30, 255),    # stalk
    "f": (60, 160, 60, 255),    # leaf
}

BEETLE_BODY = [
    "................",
    "............k...",
    ".....kkkkk...k..",
    "....krrRRrk..k..",
    "...krrrRRrrkbb..",
    "..krrdrrrrrkbbb.",
    "..krrrrrdrrkbwbb",
    "..krdrrrrrrkbbbb",
    "..krrrrdrrrkbbb.",
    "...krrrrrrk.bb..",
    "....kkkkkkk.....",
]

# The legs of each of the four steps, under the body.
LEGS = [
    ["....l..l..l.....", "...l...l...l....", "................"],
    [".....l..l..l....", ".....l...l...l..", "................"],
    ["....l..l..l.....", "....l..l..l.....", "................"],
    ["...l..l..l......", "..l...l...l.....", "................"],
]

SHADOW = ["....ssssssss....", "................"]

GRASS = [
    "gggggggggggggggg",
    "ggGggggggggLgggg",
    "ggGgggggggggLggg",
    "gggggLgggggggggg",
    "ggggggLgggggGggg",
    "ggggggggggggGggg",
    "gLgggggggggggggg",
    "ggLggggGgggggggg",
    "ggggggggGggggLgg",
    "gggggggggggggLgg",
    "ggggGggggggggggg",
    "gggggGgggLgggggg",
    "gggggggggLgggggG",
    "gLgggggggggggggG",
    "ggLggggggggggggg",
    "gggggggggggggggg",
]

FLOWERS = [
    "gggggggggggggggg",
    "ggGggggggggLgggg",
    "ggGgggpggggggggg",
    "gggggpypgggggggg",
    "ggggggpgggggGggg",
    "ggggggfgggggGggg",
    "gLgggggggggggggg",
    "ggLggggGggggpggg",
    "ggggggggGggpypgg",
    "gggggggggggLpggg",
    "ggggGgggggggfggg",
    "gggggGgggLgggggg",
    "gggggggggLgggggG",
    "gLggpggggggggggG",
    "ggLpypgggggggggg",
    "ggggpggggggggggg",
]

APPLE = [
    "................",
    ".......t........",
    ".......t.fff....",
    "......tffff.....",
    "....aAAtAAAa....",
    "...aAAAAAAAAa...",
    "..aAHHAAAAAAAa..",
    "..AAHAAAAAAAAA..",
    "..AAAAAAAAAAAA..",
    "..AAAAAAAAAAAA..",
    "..aAAAAAAAAAAa..",
    "...AAAAAAAAAA...",
    "...aAAAAAAAAa...",
    "....aAAaaAAa....",
    "................",
    "................",
]


def beetle(step, left):
    rows = BEETLE_BODY + LEGS[step] + SHADOW
    assert len(rows) == 16, len(rows)
    return [row[::-1] for row in rows] if left else rows


def sheet(frames):
    return ["".join(frame[y] for frame in frames) for y in range(16)]


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for letter in row for v in PALETTE[letter]) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    frames = [beetle(step, False) for step in range(4)] + [beetle(step, True) for step in range(4)]
    write_png(os.path.join(ROOT, "examples", "sprites", "critter.png"),
              sheet(frames + [GRASS, FLOWERS]))
    write_png(os.path.join(ROOT, "examples", "snake", "apple.png"), APPLE)
