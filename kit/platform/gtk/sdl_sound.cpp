// The desktop's sound output: SDL 2's audio subsystem, and nothing else of SDL. It speaks
// PipeWire, PulseAudio and plain ALSA and picks whichever the machine has when the device opens
// (SDL_AUDIODRIVER chooses one by name), converting the kit's 44,100 Hz stream to the device's
// rate where that differs.
//
// SDL pulls the stream from a thread of its own, through the callback below, which takes the
// kit's commands from their lock-free queue and mixes. The kit's thread never takes SDL's device
// lock: it only opens, asks the device's state (atomic reads) and closes.
//
// A device can fail in two ways. Gone (its server ended, its card was unplugged), SDL marks it
// stopped. Stuck (a server that no longer answers), SDL's thread waits inside the sound library
// and stops pulling; the kit notices that no block was pulled for a while, and then does not wait
// for that thread when it closes the device, which would wait for ever.
#include "sdl_sound.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace veldo::platform::sdl_sound {

namespace {

// About 23 ms a block: a sound is at the device within a few blocks of its call (under 30 ms
// measured with PulseAudio, bench/sound_device), and a program playing 16 voices wakes SDL's
// thread 43 times a second.
constexpr int BLOCK_FRAMES = 1024;
// A device that has pulled no block for this long has stopped taking sound, and the kit is told
// so. The clock does not run while the machine sleeps, so a suspended machine's device is not
// taken for stuck.
constexpr std::chrono::seconds STUCK_AFTER{3};
// Closing, the kit waits for SDL's thread to end only when it has pulled a block lately: a device
// pulls one every 23 ms, playing or not.
constexpr std::chrono::milliseconds PULLING_LATELY{250};

using Clock = std::chrono::steady_clock;

SDL_AudioDeviceID device = 0;
// Each device opened gets a number of its own, handed to its callback: the thread of a stuck
// device left behind never pulls the stream of a device opened after it.
std::atomic<uintptr_t> opened{0};
std::atomic<SoundRender> stream{nullptr};
// Set while SDL's thread is in the kit's render function.
std::atomic<bool> rendering{false};
// When SDL's thread last pulled a block, in the steady clock's ticks.
std::atomic<Clock::rep> last_pull{0};

void SDLCALL fill(void* number, Uint8* bytes, int length) {
  if (reinterpret_cast<uintptr_t>(number) != opened) {
    std::memset(bytes, 0, static_cast<size_t>(length));
    return;
  }
  last_pull = Clock::now().time_since_epoch().count();
  rendering = true;
  // Once the kit has let go of a stuck device, a late pull gets silence.
  if (SoundRender render = stream)
    render(reinterpret_cast<int16_t*>(bytes), length / 4);
  else
    std::memset(bytes, 0, static_cast<size_t>(length));
  rendering = false;
}

Clock::duration since_last_pull() {
  return Clock::now() - Clock::time_point{Clock::duration{last_pull.load()}};
}

} // namespace

bool open(SoundRender render, char* why, int why_size) {
  // The kit handles SIGINT and SIGTERM itself; SDL must not take them over.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The sound server lists the program under its own name.
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, program_invocation_short_name);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::snprintf(why, static_cast<size_t>(why_size), "%s", SDL_GetError());
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = BLOCK_FRAMES;
  wanted.callback = fill;
  wanted.userdata = reinterpret_cast<void*>(++opened);
  stream = render;
  last_pull = Clock::now().time_since_epoch().count();
  SDL_AudioSpec obtained{};
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    std::snprintf(why, static_cast<size_t>(why_size), "%s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    stream = nullptr;
    return false;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

SoundState state(char* why, int why_size) {
  if (device == 0)
    return SoundState::Playing;
  const char* driver = SDL_GetCurrentAudioDriver();
  if (SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED) {
    std::snprintf(why, static_cast<size_t>(why_size), "the %s sound device stopped",
                  driver != nullptr ? driver : "");
    return SoundState::Lost;
  }
  if (since_last_pull() > STUCK_AFTER) {
    std::snprintf(why, static_cast<size_t>(why_size),
                  "the %s sound device has taken no sound for %lld seconds",
                  driver != nullptr ? driver : "", static_cast<long long>(STUCK_AFTER.count()));
    return SoundState::Lost;
  }
  return SoundState::Playing;
}

void close() {
  if (device == 0)
    return;
  stream = nullptr;
  // A stuck device's thread waits inside the sound library and would never end: it is left as
  // it is, to end with the process, once it is out of the kit's render function (which never
  // waits). Otherwise this returns once SDL's thread has ended. Either way the stream is never
  // pulled again.
  if (since_last_pull() > PULLING_LATELY) {
    while (rendering)
      SDL_Delay(1);
  } else {
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  device = 0;
}

} // namespace veldo::platform::sdl_sound
