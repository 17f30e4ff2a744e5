// Sound files the sound tests and benchmarks write for themselves: 16-bit stereo WAV at 44,100
// Hz, the kit's own format, so that loading one converts nothing.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace veldo::testing {

// Writes the interleaved left and right samples as a WAV file: loaded, its samples are exactly
// these.
inline void write_wav(const std::string& path, const std::vector<int16_t>& samples) {
  constexpr uint32_t RATE = 44100;
  std::ofstream out(path, std::ios::binary);
  auto le32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out.put(static_cast<char>(v >> (8 * i)));
  };
  auto le16 = [&out](uint16_t v) {
    out.put(static_cast<char>(v));
    out.put(static_cast<char>(v >> 8));
  };
  const auto bytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  le32(36 + bytes);
  out.write("WAVEfmt ", 8);
  le32(16);
  le16(1); // PCM
  le16(2);
  le32(RATE);
  le32(RATE * 4);
  le16(4);
  le16(16);
  out.write("data", 4);
  le32(bytes);
  for (int16_t sample : samples)
    le16(static_cast<uint16_t>(sample));
}

} // namespace veldo::testing
