#!/usr/bin/python3
"""When a recording made by sound_server.sh's start_recording first sounds, measured from a moment
of the wall clock, and what it sounds like then.

    sound_onset.py RECORDING SINCE

Prints "DELAY FREQUENCY PEAK": the seconds from SINCE (date +%s.%N) to the first sample louder than
a whisper, the frequency of the 50 ms from there (from its zero crossings) and the loudest sample
of the whole recording; or "silent" when nothing in it sounds."""

import array
import sys

RATE = 44100
LOUD = 500


def main():
    path, since = sys.argv[1], float(sys.argv[2])
    samples = array.array("h")
    with open(path, "rb") as recording:
        samples.frombytes(recording.read())
    left = samples[0::2]
    onset = next((i for i, v in enumerate(left) if abs(v) > LOUD), None)
    if onset is None:
        print("silent")
        return
    # The read that brought the onset in arrived at `arrived`, with `done` bytes recorded by then:
    # the onset was recorded (done - its offset) bytes' worth of time earlier.
    offset = 4 * onset
    with open(path + ".times") as times:
        for line in times:
            arrived, done = line.split()
            if int(done) > offset:
                break
    onset_time = float(arrived) - (int(done) - offset) / (4 * RATE)
    window = left[onset:onset + RATE // 20]
    crossings = sum(1 for a, b in zip(window, window[1:]) if (a < 0) != (b < 0))
    frequency = crossings / 2 / (len(window) / RATE)
    print(f"{onset_time - since:.3f} {frequency:.0f} {max(abs(v) for v in left)}")


if __name__ == "__main__":
    main()
