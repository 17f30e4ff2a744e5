// The desktop's sound output, through SDL 2's audio alone (see sdl_sound.cpp).
#pragma once

#include "../backend.h"

namespace veldo::platform::sdl_sound {

bool open(SoundRender render, char* why, int why_size);
SoundState state(char* why, int why_size);
void close();

} // namespace veldo::platform::sdl_sound
