// Sound output, the shared part: the kit's calls, handed to the chosen backend. Everything that
// is not the device (reading files, voices, mixing, corrections, log lines) lives in the kit.
#include "platform_state.h"

#include <cstdio>

namespace veldo::platform {

using namespace shared;

// A backend that has no sound output yet (its table leaves the operations out) has no device.
bool open_sound_output(SoundRender render, char* why, int why_size) {
  why[0] = '\0';
  if (backend().sound_open == nullptr) {
    std::snprintf(why, static_cast<size_t>(why_size), "the %s platform has no sound output yet",
                  backend().name);
    return false;
  }
  return backend().sound_open(render, why, why_size);
}

SoundState sound_output_state(char* why, int why_size) {
  why[0] = '\0';
  return backend().sound_state(why, why_size);
}

void close_sound_output() {
  backend().sound_close();
}

} // namespace veldo::platform
