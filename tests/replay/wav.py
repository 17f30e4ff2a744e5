#!/usr/bin/python3
"""What a replay's sound track holds, for the replay tests.

    wav.py FILE

Prints "RATE FRAMES LOUDNESS": the sample rate its header gives ("unknown" when its sizes are
marked unknown, as in a pipe), its frames of 16-bit stereo, and "silent" or "sounding". Fails
on anything but a 16-bit stereo PCM WAV file whose header agrees with its length."""

import struct
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    riff, riff_size, wave, fmt, fmt_size = struct.unpack("<4sI4s4sI", data[:20])
    tag, channels, rate, byte_rate, align, bits = struct.unpack("<HHIIHH", data[20:36])
    chunk, data_size = struct.unpack("<4sI", data[36:44])
    assert (riff, wave, fmt, fmt_size, chunk) == (b"RIFF", b"WAVE", b"fmt ", 16, b"data"), data[:44]
    assert (tag, channels, bits, align, byte_rate) == (1, 2, 16, 4, rate * 4), data[:44]
    samples = data[44:]
    assert len(samples) % 4 == 0, len(samples)
    if riff_size == data_size == 0xFFFFFFFF:
        shown_rate = "unknown"
    else:
        assert data_size == len(samples) and riff_size == data_size + 36, (riff_size, data_size)
        shown_rate = str(rate)
    loudness = "sounding" if any(samples) else "silent"
    print(shown_rate, len(samples) // 4, loudness)


if __name__ == "__main__":
    main()
