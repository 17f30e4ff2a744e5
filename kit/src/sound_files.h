// Reading sound files: WAV (PCM, 8- or 16-bit, mono or stereo) and Ogg Vorbis, converted once, at
// load, to the mixer's 44,100 Hz stereo. Whatever a file holds, the reader never reads outside it
// and refuses before allocating anything a sound of the longest allowed length would not need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace veldo::sound {

// The longest sound the kit keeps: 10 minutes, 106 MB at 44,100 Hz stereo.
constexpr int64_t MAX_SOUND_FRAMES = 10 * 60 * 44100;
// The largest file read: more than 10 minutes of a 16-bit stereo WAV at 96,000 Hz.
constexpr int64_t MAX_SOUND_FILE_BYTES = 256 * 1024 * 1024;
// The sample rates a WAV file may have.
constexpr int MIN_WAV_RATE = 1000;
constexpr int MAX_WAV_RATE = 384000;

// Decodes a whole file held in memory into `frames` (left and right, at 44,100 Hz). False, with
// the reason in `why` (words to follow "Cannot load the sound <path>: "), when it is not a file
// the kit reads.
bool decode_sound(const uint8_t* data, size_t size, std::vector<int16_t>* frames, std::string* why);

// Converts `count` stereo frames at `rate` Hz to 44,100 Hz by linear interpolation: output frame j
// lies at input position p = j x rate / 44,100, and takes s[i] + (s[i + 1] - s[i]) x f, where i and
// f are p's whole and fractional parts, rounded toward zero (the last input frame stands in for
// the one after it). There are ceil(count x 44,100 / rate) output frames.
std::vector<int16_t> resample(const std::vector<int16_t>& frames, int rate);

} // namespace veldo::sound
