// The desktop's sound output: SDL 2's audio subsystem, and nothing else of SDL. It speaks
// PipeWire, PulseAudio and plain ALSA and picks whichever the machine has when the device opens
// (SDL_AUDIODRIVER chooses one by name), converting the kit's 44,100 Hz stream to the device's
// rate where that differs.
//
// SDL pulls the stream from a thread of its own, through the callback below, which takes the
// kit's commands from their lock-free queue and mixes. The kit's thread never takes SDL's device
// lock: it only opens, asks the device's state (an atomic read in SDL) and closes.
#include "sdl_sound.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>

namespace veldo::platform::sdl_sound {

namespace {

// About 12 ms a block: short enough for a sound to be heard within a few blocks of its call.
constexpr int BLOCK_FRAMES = 1024;

SDL_AudioDeviceID device = 0;
SoundRender stream = nullptr;

void SDLCALL fill(void*, Uint8* bytes, int length) {
  stream(reinterpret_cast<int16_t*>(bytes), length / 4);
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
  stream = render;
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
  if (device != 0 && SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED) {
    std::snprintf(why, static_cast<size_t>(why_size), "the %s sound device stopped",
                  SDL_GetCurrentAudioDriver() != nullptr ? SDL_GetCurrentAudioDriver() : "");
    return SoundState::Lost;
  }
  return SoundState::Playing;
}

void close() {
  if (device == 0)
    return;
  // Returns once SDL's thread has ended: the stream is never pulled again.
  SDL_CloseAudioDevice(device);
  device = 0;
  stream = nullptr;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace veldo::platform::sdl_sound
