// The page's sound output: Web Audio. A browser lets a page make sound only after the user's first
// click or key on it, so the page side (library_veldo_sound.js) starts its audio context then, and
// until then the output is Waiting: the kit drops the sounds asked for meanwhile rather than keep
// them for a burst at the first click.
//
// The page's audio callback runs on the program's only thread, between the program's own turns
// (while it waits, and whenever the backend gives the browser a turn), and pulls each block of
// the stream through veldo_web_render_sound().
#include "web_sound.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <vector>

// The page side (library_veldo_sound.js).
extern "C" {
// 1 when the page can make sound at all; its audio starts at the first click or key.
int veldo_web_sound_open();
// 0 playing, 1 waiting for the first click or key, 2 lost.
int veldo_web_sound_state();
void veldo_web_sound_close();
}

namespace veldo::platform::web_sound {

namespace {

SoundRender stream = nullptr;
std::vector<int16_t> block;

} // namespace

bool open(SoundRender render, char* why, int why_size) {
  if (!veldo_web_sound_open()) {
    std::snprintf(why, static_cast<size_t>(why_size), "this browser has no Web Audio");
    return false;
  }
  stream = render;
  return true;
}

SoundState state(char* why, int why_size) {
  switch (veldo_web_sound_state()) {
  case 0:
    return SoundState::Playing;
  case 1:
    std::snprintf(why, static_cast<size_t>(why_size), "the first click or key on the page");
    return SoundState::Waiting;
  default:
    std::snprintf(why, static_cast<size_t>(why_size), "the page's audio stopped");
    return SoundState::Lost;
  }
}

void close() {
  veldo_web_sound_close();
  stream = nullptr;
}

} // namespace veldo::platform::web_sound

// The next `count` frames of the stream, left and right, for the page's audio callback.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* veldo_web_render_sound(int count) {
  using namespace veldo::platform::web_sound;
  block.assign(static_cast<size_t>(count) * 2, 0);
  if (stream != nullptr)
    stream(block.data(), count);
  return block.data();
}
