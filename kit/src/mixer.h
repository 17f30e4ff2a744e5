// The kit's mixer: every voice mixed into one stream of 44,100 frames a second, each a left and a
// right 16-bit sample, in integer arithmetic only, so that the stream is a function of what was
// played and when and of nothing else (not the machine, not the compiler).
//
// The kit's thread hands the mixer commands through a SoundQueue, and whoever pulls the stream
// (a device's own thread, the page's audio callback, the headless clock) applies them and renders:
// a command takes effect at the first frame rendered after it was taken from the queue.
#pragma once

#include <atomic>
#include <cstdint>

namespace veldo::sound {

constexpr int SAMPLE_RATE = 44100;
// How many voices sound at once; one more cuts off the voice that started first.
constexpr int VOICES = 16;
// A tone: a square wave of this amplitude at volume 100, faded in and out over TONE_FADE_FRAMES
// (5 ms) at each end.
constexpr int TONE_AMPLITUDE = 8192;
constexpr int TONE_FADE_FRAMES = SAMPLE_RATE * 5 / 1000;

// The frame of the stream at `milliseconds` from its start, rounded down.
constexpr int64_t frame_at_ms(int64_t milliseconds) {
  return milliseconds * (SAMPLE_RATE / 100) / 10;
}

// Sample `index` of a tone of `frequency` Hz lasting `frames` frames (the same on both channels):
// +-TONE_AMPLITUDE as the half period `index` falls in is even or odd, scaled down linearly within
// TONE_FADE_FRAMES of either end.
int tone_sample(int frequency, int64_t index, int64_t frames);

struct Command {
  enum Kind : uint8_t {
    PLAY,         // `samples` (frames * 2, left and right), at `volume`
    TONE,         // `frequency` Hz for `frames`, at `volume`
    STOP_ALL,     // every voice stops
    STOP_SAMPLES, // every voice playing `samples` stops: they are about to be freed
  };
  Kind kind = PLAY;
  const int16_t* samples = nullptr;
  int64_t frames = 0;
  int volume = 0;
  int frequency = 0;
};

class Mixer {
public:
  // Takes effect at the next frame rendered.
  void apply(const Command& command);
  // The next `count` frames into `out` (2 * count samples); with `out` null they pass unheard.
  void render(int16_t* out, int count);

private:
  struct Voice {
    bool active = false;
    Command::Kind kind = Command::PLAY;
    const int16_t* samples = nullptr;
    int64_t frames = 0;
    int64_t played = 0;
    int volume = 0;
    int frequency = 0;
    uint64_t order = 0; // voices started earlier have lower numbers
  };
  Voice& free_voice();
  void mix_block(int32_t* sum, int count);

  Voice voices_[VOICES];
  uint64_t started_ = 0;
};

// The commands on their way from the kit's thread (the only producer) to the thread that renders
// (the only consumer), without a lock: each side only ever writes its own counter.
class SoundQueue {
public:
  static constexpr uint64_t SLOTS = 256;

  // False when the queue holds `SLOTS - room_left` commands already: a command that must get
  // through (one that stops voices) keeps some room that the others may not take.
  bool push(const Command& command, uint64_t room_left = 0);
  bool pop(Command* command);
  // How many commands have ever been pushed, and how many of them taken (and so applied).
  uint64_t pushed() const { return pushed_.load(std::memory_order_relaxed); }
  uint64_t taken() const { return taken_.load(std::memory_order_acquire); }
  // Only while nobody renders.
  void clear();

private:
  Command slots_[SLOTS];
  std::atomic<uint64_t> pushed_{0};
  std::atomic<uint64_t> taken_{0};
};

} // namespace veldo::sound
