// Feeds arbitrary bytes to the sound loader as the contents of a sound file. It must never read or
// write out of bounds, overflow, or hang; a file it accepts must come out as whole stereo frames,
// no longer than the longest sound allowed, and a file it refuses must say why.
#include "sound_files.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<int16_t> frames;
  std::string why;
  if (veldo::sound::decode_sound(data, size, &frames, &why)) {
    if (frames.size() % 2 != 0 ||
        frames.size() / 2 > static_cast<size_t>(veldo::sound::MAX_SOUND_FRAMES) || !why.empty())
      std::abort();
  } else if (why.empty()) {
    std::abort();
  }
  return 0;
}
