// Sound: the kit's calls, the loaded sounds, and the sound output. The calls correct their
// arguments with a message, describe themselves while logging is on, and hand the mixer a command
// through a queue; whoever pulls the stream (the device's thread, the page's audio callback, the
// headless clock) applies the commands and mixes. The kit's thread never waits for the device and
// never holds a lock the device takes.
#include "kit_internal.h"
#include "mixer.h"
#include "sound_files.h"

#include "../platform/system.h"

#include <veldo/kit.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace veldo {

namespace {

// How many sounds may be loaded at once.
constexpr int SOUND_LIMIT = 1024;
constexpr int MAX_VOLUME = 100;
constexpr int MIN_FREQUENCY = 20;
constexpr int MAX_FREQUENCY = 20000;
constexpr int MAX_TONE_MS = 10000;
// The queue's places that only commands which stop voices may take, so that freeing a sound gets
// through to the mixer even when a stalled device has let the queue fill up with sounds.
constexpr uint64_t STOP_ROOM = 32;

using Samples = std::vector<int16_t>;

enum class Output {
  Closed, // not opened yet (or closed by kit_close())
  Open,   // a device pulls the stream
  Silent, // there is no device, or it failed: sounds go nowhere
};

// A freed sound's samples, kept until the mixer has taken the command that stops its voices.
struct FreedSamples {
  std::unique_ptr<Samples> samples;
  bool stop_sent = false;
  uint64_t stop_number = 0; // the command's number in the queue, counted from 1
};

struct SoundState {
  // Sound n is sounds[n - 1]; a freed one is empty until a load takes its number again.
  std::vector<std::unique_ptr<Samples>> sounds;
  std::vector<FreedSamples> freed;
  Output output = Output::Closed;
  // Whether a voice was sent to the device since it was opened: until then no voice can hold
  // samples, and freed ones may go at once.
  bool voices_sent = false;
  bool waiting_told = false;
  bool overflow_told = false;
  bool exit_handler_set = false;
};

SoundState sounds_state;

// The consumer's side: only the thread that renders touches the mixer while the output is open.
sound::SoundQueue queue;
sound::Mixer mixer;

void render(int16_t* frames, int count) {
  sound::Command command;
  while (queue.pop(&command))
    mixer.apply(command);
  mixer.render(frames, count);
}

// Lets go of the samples of freed sounds that no voice can play any more: with no device, at once;
// otherwise once the mixer has taken the command that stopped their voices.
void release_freed() {
  auto& freed = sounds_state.freed;
  if (sounds_state.output != Output::Open || !sounds_state.voices_sent) {
    freed.clear();
    return;
  }
  for (FreedSamples& entry : freed) {
    if (!entry.stop_sent) {
      sound::Command stop;
      stop.kind = sound::Command::STOP_SAMPLES;
      stop.samples = entry.samples->data();
      if (queue.push(stop)) {
        entry.stop_sent = true;
        entry.stop_number = queue.pushed();
      }
    }
  }
  const uint64_t taken = queue.taken();
  std::erase_if(freed, [taken](const FreedSamples& entry) {
    return entry.stop_sent && taken >= entry.stop_number;
  });
}

void close_output() {
  if (sounds_state.output == Output::Open)
    platform::close_sound_output();
  sounds_state.output = Output::Closed;
  queue.clear();
  mixer = sound::Mixer();
  sounds_state.freed.clear();
  sounds_state.voices_sent = false;
  sounds_state.waiting_told = false;
  sounds_state.overflow_told = false;
}

// Whatever ends the process ends the device first, so that it never pulls the stream from sounds
// already destroyed.
void close_output_at_exit() {
  close_output();
}

// Opens the output the first time a program uses sound after kit_open(): a program without sound
// never touches the sound device. True while a device takes the stream.
bool output_open() {
  if (sounds_state.output == Output::Closed) {
    queue.clear();
    mixer = sound::Mixer();
    char why[256];
    if (platform::open_sound_output(render, why, static_cast<int>(sizeof why))) {
      sounds_state.output = Output::Open;
      if (!sounds_state.exit_handler_set) {
        sounds_state.exit_handler_set = true;
        std::atexit(close_output_at_exit);
      }
    } else {
      sounds_state.output = Output::Silent;
      kit_log("No sound output (%s); the program goes on without sound\n",
              why[0] != '\0' ? why : "no sound device");
    }
  }
  return sounds_state.output == Output::Open;
}

// Whether a command sent now would be heard: the device is open and takes the stream.
bool output_ready() {
  if (!output_open())
    return false;
  char why[256];
  switch (platform::sound_output_state(why, static_cast<int>(sizeof why))) {
  case platform::SoundState::Playing:
    return true;
  case platform::SoundState::Waiting:
    // Sounds asked for now are dropped, never kept for later: they would all come at once.
    if (!sounds_state.waiting_told) {
      sounds_state.waiting_told = true;
      kit_log("No sound until %s; sounds before that are not played\n",
              why[0] != '\0' ? why : "the sound output starts");
    }
    return false;
  case platform::SoundState::Lost:
    kit_log("Sound output lost (%s); the program goes on without sound\n",
            why[0] != '\0' ? why : "the device failed");
    close_output();
    sounds_state.output = Output::Silent;
    return false;
  }
  return false;
}

// Sends a command that starts a voice; a device that has not taken the last SLOTS commands is
// stalled, and the sound is dropped with a message (once, until one gets through again).
void send(const sound::Command& command) {
  if (!output_ready())
    return;
  release_freed();
  if (queue.push(command, STOP_ROOM)) {
    sounds_state.voices_sent = true;
    sounds_state.overflow_told = false;
    return;
  }
  if (!sounds_state.overflow_told) {
    sounds_state.overflow_told = true;
    kit_log("The sound output takes no more sounds for now; sounds are dropped until it does\n");
  }
}

Samples* find_sound(int sound) {
  if (sound < 1 || sound > static_cast<int>(sounds_state.sounds.size()))
    return nullptr;
  return sounds_state.sounds[sound - 1].get();
}

int check_volume(int volume) {
  if (volume >= 0 && volume <= MAX_VOLUME)
    return volume;
  const int used = volume < 0 ? 0 : MAX_VOLUME;
  kit_log("Volume of %d not possible, using volume %d\n", volume, used);
  return used;
}

// The number of milliseconds `frames` last, rounded down.
long long milliseconds_of(size_t frames) {
  return static_cast<long long>(frames) * 1000 / sound::SAMPLE_RATE;
}

// The error for a file larger than a sound file may be.
constexpr int TOO_LARGE = -2;

// Reads a whole regular file into `bytes`: 0, or the error met.
int read_file(const std::string& path, std::vector<uint8_t>* bytes) {
  int error = 0;
  std::FILE* file = platform::open_regular_file(path, platform::FileUse::Read, nullptr, &error);
  if (file == nullptr)
    return error;
  constexpr size_t CHUNK = 1 << 20;
  try {
    for (;;) {
      const size_t done = bytes->size();
      if (done > static_cast<size_t>(sound::MAX_SOUND_FILE_BYTES)) {
        error = TOO_LARGE;
        break;
      }
      bytes->resize(done + CHUNK);
      const size_t got = std::fread(bytes->data() + done, 1, CHUNK, file);
      bytes->resize(done + got);
      if (got < CHUNK) {
        if (std::ferror(file))
          error = EIO;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  std::fclose(file);
  return error;
}

std::string reason_of(int error) {
  if (error == platform::NOT_A_REGULAR_FILE)
    return "it is not a regular file";
  if (error == TOO_LARGE)
    return "it is larger than 256 MB";
  return std::strerror(error);
}

// Reads and decodes a sound file: a relative path in the working directory first, then beside
// the program. False with the reason.
bool load_file(const char* path, Samples* samples, std::string* why) {
  std::vector<uint8_t> bytes;
  int error = read_file(path, &bytes);
  if (error == ENOENT) {
    const std::string beside = platform::beside_program(path);
    if (beside != path) {
      bytes.clear();
      if (const int there = read_file(beside, &bytes); there != ENOENT)
        error = there;
    }
  }
  if (error != 0) {
    *why = reason_of(error);
    return false;
  }
  try {
    return sound::decode_sound(bytes.data(), bytes.size(), samples, why);
  } catch (const std::bad_alloc&) {
    *why = "there is not enough memory for it";
    return false;
  }
}

} // namespace

void kit_sound_reset() {
  close_output();
  sounds_state.sounds.clear();
  sounds_state.output = Output::Closed;
}

void kit_sound_close() {
  close_output();
}

} // namespace veldo

using namespace veldo;

extern "C" int kit_load_sound(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    kit_log("Cannot load the sound \"\": no file name\n");
    return 0;
  }
  auto& sounds = sounds_state.sounds;
  int number = 1;
  while (number <= static_cast<int>(sounds.size()) && sounds[number - 1])
    ++number;
  if (number > SOUND_LIMIT) {
    kit_log("Cannot load the sound %s: %d sounds are loaded already; free one first\n", path,
            SOUND_LIMIT);
    return 0;
  }
  auto samples = std::make_unique<Samples>();
  std::string why;
  if (!load_file(path, samples.get(), &why)) {
    kit_log("Cannot load the sound %s: %s\n", path, why.c_str());
    return 0;
  }
  if (number > static_cast<int>(sounds.size()))
    sounds.resize(static_cast<size_t>(number));
  const size_t frames = samples->size() / 2;
  sounds[number - 1] = std::move(samples);
  if (kit.logging_enabled)
    kit_log("Sound %d loaded from %s, %lld ms\n", number, path, milliseconds_of(frames));
  // Opening the output now spares the first sound played the wait for the device.
  if (kit.graphics_window != 0)
    output_open();
  return number;
}

extern "C" int kit_play_sound(int sound, int volume) {
  if (!kit_is_open(CALL_PLAY_SOUND))
    return 0;
  Samples* samples = find_sound(sound);
  if (samples == nullptr) {
    kit_log("No sound %d; nothing played\n", sound);
    return 0;
  }
  volume = check_volume(volume);
  if (kit.logging_enabled)
    kit_log("Playing sound %d at volume %d\n", sound, volume);
  sound::Command command;
  command.kind = sound::Command::PLAY;
  command.samples = samples->data();
  command.frames = static_cast<int64_t>(samples->size() / 2);
  command.volume = volume;
  send(command);
  return 1;
}

extern "C" int kit_tone(int frequency, int milliseconds, int volume) {
  if (!kit_is_open(CALL_TONE))
    return 0;
  if (frequency < MIN_FREQUENCY || frequency > MAX_FREQUENCY) {
    const int used = frequency < MIN_FREQUENCY ? MIN_FREQUENCY : MAX_FREQUENCY;
    kit_log("Frequency of %d not possible, using frequency %d\n", frequency, used);
    frequency = used;
  }
  if (milliseconds < 0 || milliseconds > MAX_TONE_MS) {
    // The magnitude of INT_MIN is beyond the limit too.
    const int used = milliseconds < 0 && milliseconds >= -MAX_TONE_MS ? -milliseconds : MAX_TONE_MS;
    kit_log("Duration of %d not possible, using duration %d\n", milliseconds, used);
    milliseconds = used;
  }
  volume = check_volume(volume);
  if (kit.logging_enabled)
    kit_log("Tone of %d Hz for %d ms at volume %d\n", frequency, milliseconds, volume);
  sound::Command command;
  command.kind = sound::Command::TONE;
  command.frequency = frequency;
  command.frames = sound::frame_at_ms(milliseconds);
  command.volume = volume;
  send(command);
  return 1;
}

extern "C" int kit_stop_sounds(void) {
  if (!kit_is_open(CALL_STOP_SOUNDS))
    return 0;
  if (kit.logging_enabled)
    kit_log("Stopping every sound\n");
  if (sounds_state.output == Output::Open) {
    sound::Command stop;
    stop.kind = sound::Command::STOP_ALL;
    if (output_ready())
      queue.push(stop);
  }
  return 1;
}

extern "C" int kit_free_sound(int sound) {
  if (find_sound(sound) == nullptr) {
    kit_log("No sound %d to free\n", sound);
    return 0;
  }
  if (kit.logging_enabled)
    kit_log("Freeing sound %d\n", sound);
  FreedSamples freed;
  freed.samples = std::move(sounds_state.sounds[sound - 1]);
  sounds_state.freed.push_back(std::move(freed));
  release_freed();
  return 1;
}
