// The mixer: voices, tones and the sum of them, in integers only. Each frame of the stream is,
// channel by channel, the sum over the voices sounding of sample x volume, divided by 100
// (rounding toward zero) and clipped to -32768..32767.
#include "mixer.h"

#include <algorithm>

namespace veldo::sound {

namespace {

// The stream is rendered in blocks of this many frames; the sums of one block fit on the stack.
constexpr int BLOCK_FRAMES = 512;

int16_t clipped(int32_t sum) {
  return static_cast<int16_t>(std::clamp(sum / 100, -32768, 32767));
}

} // namespace

int tone_sample(int frequency, int64_t index, int64_t frames) {
  const int64_t fade = std::min({index, frames - index, static_cast<int64_t>(TONE_FADE_FRAMES)});
  const int magnitude = static_cast<int>(TONE_AMPLITUDE * fade / TONE_FADE_FRAMES);
  const int64_t half_period = 2 * frequency * index / SAMPLE_RATE;
  return half_period % 2 == 0 ? magnitude : -magnitude;
}

Mixer::Voice& Mixer::free_voice() {
  Voice* oldest = &voices_[0];
  for (Voice& voice : voices_) {
    if (!voice.active)
      return voice;
    if (voice.order < oldest->order)
      oldest = &voice;
  }
  return *oldest;
}

void Mixer::apply(const Command& command) {
  switch (command.kind) {
  case Command::PLAY:
  case Command::TONE: {
    // A voice with nothing to play never takes a place.
    if (command.frames <= 0)
      return;
    Voice& voice = free_voice();
    voice.active = true;
    voice.kind = command.kind;
    voice.samples = command.samples;
    voice.frames = command.frames;
    voice.played = 0;
    voice.volume = command.volume;
    voice.frequency = command.frequency;
    voice.order = started_++;
    return;
  }
  case Command::STOP_ALL:
    for (Voice& voice : voices_)
      voice.active = false;
    return;
  case Command::STOP_SAMPLES:
    for (Voice& voice : voices_)
      if (voice.active && voice.kind == Command::PLAY && voice.samples == command.samples)
        voice.active = false;
    return;
  }
}

// Adds every voice's next `count` frames, times its volume, into `sum` (left and right).
void Mixer::mix_block(int32_t* sum, int count) {
  for (Voice& voice : voices_) {
    if (!voice.active)
      continue;
    const int n = static_cast<int>(std::min<int64_t>(count, voice.frames - voice.played));
    const int32_t volume = voice.volume;
    if (voice.kind == Command::PLAY) {
      const int16_t* samples = voice.samples + 2 * voice.played;
      for (int i = 0; i < 2 * n; ++i)
        sum[i] += samples[i] * volume;
    } else {
      // The half period is followed step by step rather than divided out for every sample: 2 x
      // frequency is below the rate, so the remainder passes the rate at most once a step.
      const int64_t step = 2 * static_cast<int64_t>(voice.frequency);
      int64_t half_period = step * voice.played / SAMPLE_RATE;
      int64_t remainder = step * voice.played % SAMPLE_RATE;
      for (int i = 0; i < n; ++i) {
        const int64_t index = voice.played + i;
        const int64_t fade =
            std::min({index, voice.frames - index, static_cast<int64_t>(TONE_FADE_FRAMES)});
        const int32_t magnitude = static_cast<int32_t>(TONE_AMPLITUDE * fade / TONE_FADE_FRAMES);
        const int32_t value = (half_period % 2 == 0 ? magnitude : -magnitude) * volume;
        sum[2 * i] += value;
        sum[2 * i + 1] += value;
        remainder += step;
        if (remainder >= SAMPLE_RATE) {
          remainder -= SAMPLE_RATE;
          ++half_period;
        }
      }
    }
    voice.played += n;
    if (voice.played >= voice.frames)
      voice.active = false;
  }
}

void Mixer::render(int16_t* out, int count) {
  // Unheard, the voices only move on.
  if (out == nullptr) {
    for (Voice& voice : voices_) {
      if (!voice.active)
        continue;
      voice.played += std::min<int64_t>(count, voice.frames - voice.played);
      if (voice.played >= voice.frames)
        voice.active = false;
    }
    return;
  }
  int32_t sum[2 * BLOCK_FRAMES];
  while (count > 0) {
    const int block = std::min(count, BLOCK_FRAMES);
    std::fill(sum, sum + 2 * block, 0);
    mix_block(sum, block);
    for (int i = 0; i < 2 * block; ++i)
      out[i] = clipped(sum[i]);
    out += 2 * block;
    count -= block;
  }
}

bool SoundQueue::push(const Command& command, uint64_t room_left) {
  const uint64_t pushed = pushed_.load(std::memory_order_relaxed);
  if (pushed - taken_.load(std::memory_order_acquire) + room_left >= SLOTS)
    return false;
  slots_[pushed % SLOTS] = command;
  pushed_.store(pushed + 1, std::memory_order_release);
  return true;
}

bool SoundQueue::pop(Command* command) {
  const uint64_t taken = taken_.load(std::memory_order_relaxed);
  if (taken == pushed_.load(std::memory_order_acquire))
    return false;
  *command = slots_[taken % SLOTS];
  taken_.store(taken + 1, std::memory_order_release);
  return true;
}

void SoundQueue::clear() {
  pushed_.store(0, std::memory_order_relaxed);
  taken_.store(0, std::memory_order_relaxed);
}

} // namespace veldo::sound
