// Reading sound files into the mixer's 44,100 Hz stereo frames. WAV is read here, chunk by
// chunk; Ogg Vorbis is decoded by stb_vorbis (vorbis.h) inside a fixed arena, so that a hostile
// file cannot make it allocate without bound.
#include "sound_files.h"

#include "mixer.h"
#include "vorbis.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace veldo::sound {

namespace {

// stb_vorbis's working memory for one file. The files libvorbis writes need about 200 KB (90 KB at
// 8,000 Hz, 220 KB at the highest quality); ten times that leaves room for other encoders, and
// bounds the work a hostile file's headers can ask for (its codebooks must fit in it).
constexpr int VORBIS_ARENA_BYTES = 2 * 1024 * 1024;

uint32_t read_le32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

uint16_t read_le16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// The number of frames a sound of `count` frames at `rate` Hz has once converted.
int64_t converted_frames(int64_t count, int rate) {
  return (count * SAMPLE_RATE + rate - 1) / rate;
}

bool too_long(int64_t count, int rate, std::string* why) {
  if (converted_frames(count, rate) <= MAX_SOUND_FRAMES)
    return false;
  *why = "it lasts longer than 10 minutes";
  return true;
}

// ---- WAV ---------------------------------------------------------------------------------------

struct WavFormat {
  bool found = false;
  int tag = 0;
  int channels = 0;
  int rate = 0;
  int block_align = 0;
  int bits = 0;
};

// WAVE_FORMAT_EXTENSIBLE names its real format by the first two bytes of a sub-format GUID.
constexpr int FORMAT_PCM = 1;
constexpr int FORMAT_FLOAT = 3;
constexpr int FORMAT_EXTENSIBLE = 0xFFFE;

bool read_wav_format(const uint8_t* chunk, uint32_t size, WavFormat* format, std::string* why) {
  if (size < 16) {
    *why = "its WAV format chunk is too short";
    return false;
  }
  format->found = true;
  format->tag = read_le16(chunk);
  format->channels = read_le16(chunk + 2);
  format->rate = static_cast<int>(std::min<uint32_t>(read_le32(chunk + 4), 0x7FFFFFFF));
  format->block_align = read_le16(chunk + 12);
  format->bits = read_le16(chunk + 14);
  if (format->tag == FORMAT_EXTENSIBLE && size >= 26)
    format->tag = read_le16(chunk + 24);
  return true;
}

bool check_wav_format(const WavFormat& format, std::string* why) {
  if (format.tag == FORMAT_FLOAT) {
    *why = "its samples are floating-point; the kit reads 8- and 16-bit PCM WAV files";
    return false;
  }
  if (format.tag != FORMAT_PCM) {
    *why = "it is a WAV file of format " + std::to_string(format.tag) +
           "; the kit reads 8- and 16-bit PCM WAV files";
    return false;
  }
  if (format.bits != 8 && format.bits != 16) {
    *why = "it has " + std::to_string(format.bits) +
           "-bit samples; the kit reads 8- and 16-bit PCM WAV files";
    return false;
  }
  if (format.channels != 1 && format.channels != 2) {
    *why = "it has " + std::to_string(format.channels) +
           " channels; the kit reads mono and stereo WAV files";
    return false;
  }
  if (format.rate < MIN_WAV_RATE || format.rate > MAX_WAV_RATE) {
    *why = "its sample rate is " + std::to_string(format.rate) + " Hz; the kit reads " +
           std::to_string(MIN_WAV_RATE) + " to " + std::to_string(MAX_WAV_RATE) + " Hz";
    return false;
  }
  if (format.block_align != format.channels * format.bits / 8) {
    *why = "its WAV format chunk contradicts itself (" + std::to_string(format.block_align) +
           " bytes a frame)";
    return false;
  }
  return true;
}

bool decode_wav(const uint8_t* data, size_t size, std::vector<int16_t>* frames, std::string* why) {
  WavFormat format;
  const uint8_t* samples = nullptr;
  size_t sample_bytes = 0;
  // The RIFF header's own size is often wrong (streamed files give 0 or 0xFFFFFFFF); the chunks
  // are read as far as the file goes.
  size_t at = 12;
  while (at + 8 <= size) {
    const uint8_t* chunk = data + at + 8;
    const size_t room = size - at - 8;
    const size_t chunk_size = std::min<size_t>(read_le32(data + at + 4), room);
    if (std::memcmp(data + at, "fmt ", 4) == 0 && !format.found) {
      if (!read_wav_format(chunk, static_cast<uint32_t>(chunk_size), &format, why))
        return false;
    } else if (std::memcmp(data + at, "data", 4) == 0 && samples == nullptr) {
      samples = chunk;
      sample_bytes = chunk_size;
    }
    // Chunks start on even offsets.
    at += 8 + chunk_size + (chunk_size & 1);
  }
  if (!format.found) {
    *why = "it is a WAV file without a format chunk";
    return false;
  }
  if (!check_wav_format(format, why))
    return false;
  if (samples == nullptr) {
    *why = "it is a WAV file without a data chunk";
    return false;
  }
  const int64_t count = static_cast<int64_t>(sample_bytes / format.block_align);
  if (too_long(count, format.rate, why))
    return false;

  std::vector<int16_t> stereo(static_cast<size_t>(count) * 2);
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* frame = samples + i * format.block_align;
    for (int channel = 0; channel < 2; ++channel) {
      const int source = format.channels == 2 ? channel : 0;
      const int16_t value = format.bits == 8 ? static_cast<int16_t>((frame[source] - 128) * 256)
                                             : static_cast<int16_t>(read_le16(frame + 2 * source));
      stereo[2 * i + channel] = value;
    }
  }
  *frames = format.rate == SAMPLE_RATE ? std::move(stereo) : resample(stereo, format.rate);
  return true;
}

// ---- Ogg Vorbis --------------------------------------------------------------------------------

const char* vorbis_problem(int error) {
  switch (error) {
  case VORBIS_outofmem:
    return "its Ogg Vorbis stream needs more memory than the kit gives a decoder";
  case VORBIS_invalid_first_page:
    return "it is an Ogg file without a Vorbis stream";
  default:
    return "its Ogg Vorbis stream is damaged or cut short";
  }
}

bool decode_vorbis(const uint8_t* data, size_t size, std::vector<int16_t>* frames,
                   std::string* why) {
  if (size > static_cast<size_t>(0x7FFFFFFF)) {
    *why = "it is too large";
    return false;
  }
  // Zeroed (by the system, for an allocation this large, at no cost), so that the decoder never
  // meets memory it did not write.
  std::unique_ptr<char, decltype(&std::free)> arena(
      static_cast<char*>(std::calloc(VORBIS_ARENA_BYTES, 1)), &std::free);
  if (!arena) {
    *why = "there is not enough memory to decode it";
    return false;
  }
  stb_vorbis_alloc alloc{arena.get(), VORBIS_ARENA_BYTES};
  int error = 0;
  stb_vorbis* vorbis = stb_vorbis_open_memory(data, static_cast<int>(size), &error, &alloc);
  if (vorbis == nullptr) {
    *why = vorbis_problem(error);
    return false;
  }
  const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
  const int rate = static_cast<int>(std::min<unsigned>(info.sample_rate, 0x7FFFFFFF));
  if (rate < MIN_WAV_RATE || rate > MAX_WAV_RATE) {
    stb_vorbis_close(vorbis);
    *why = "its sample rate is " + std::to_string(rate) + " Hz; the kit reads " +
           std::to_string(MIN_WAV_RATE) + " to " + std::to_string(MAX_WAV_RATE) + " Hz";
    return false;
  }
  // More channels than two are mixed down by the decoder; mono comes on both.
  std::vector<int16_t> stereo;
  constexpr int CHUNK_FRAMES = 4096;
  int16_t chunk[2 * CHUNK_FRAMES];
  for (;;) {
    const int got = stb_vorbis_get_samples_short_interleaved(vorbis, 2, chunk, 2 * CHUNK_FRAMES);
    if (got <= 0)
      break;
    if (too_long(static_cast<int64_t>(stereo.size() / 2) + got, rate, why)) {
      stb_vorbis_close(vorbis);
      return false;
    }
    stereo.insert(stereo.end(), chunk, chunk + 2 * got);
  }
  stb_vorbis_close(vorbis);
  *frames = rate == SAMPLE_RATE ? std::move(stereo) : resample(stereo, rate);
  return true;
}

} // namespace

std::vector<int16_t> resample(const std::vector<int16_t>& frames, int rate) {
  const int64_t count = static_cast<int64_t>(frames.size() / 2);
  if (count == 0)
    return {};
  const int64_t out_count = converted_frames(count, rate);
  std::vector<int16_t> out(static_cast<size_t>(out_count) * 2);
  for (int64_t j = 0; j < out_count; ++j) {
    const int64_t position = j * rate;
    const int64_t i = std::min(position / SAMPLE_RATE, count - 1);
    const int64_t fraction = i == count - 1 ? 0 : position % SAMPLE_RATE;
    const int64_t next = std::min(i + 1, count - 1);
    for (int channel = 0; channel < 2; ++channel) {
      const int64_t a = frames[2 * i + channel];
      const int64_t b = frames[2 * next + channel];
      out[2 * j + channel] = static_cast<int16_t>(a + (b - a) * fraction / SAMPLE_RATE);
    }
  }
  return out;
}

bool decode_sound(const uint8_t* data, size_t size, std::vector<int16_t>* frames,
                  std::string* why) {
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
    return decode_wav(data, size, frames, why);
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
    return decode_vorbis(data, size, frames, why);
  *why = "it is neither a WAV nor an Ogg Vorbis file";
  return false;
}

} // namespace veldo::sound
