// The page's sound output, through Web Audio (see web_sound.cpp).
#pragma once

#include "../backend.h"

namespace veldo::platform::web_sound {

bool open(SoundRender render, char* why, int why_size);
SoundState state(char* why, int why_size);
void close();

} // namespace veldo::platform::web_sound
