// The Windows sound output, through the waveOut calls of winmm (see wave_sound.cpp).
#pragma once

#include "../backend.h"

namespace veldo::platform::wave_sound {

bool open(SoundRender render, char* why, int why_size);
SoundState state(char* why, int why_size);
void close();

} // namespace veldo::platform::wave_sound
