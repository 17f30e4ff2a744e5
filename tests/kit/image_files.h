// Picture files the image tests write for themselves: PNGs of any pixels, header and data as the
// tests need them, whole or damaged.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace veldo::testing {

// Writes the value big-endian, most significant byte first, as PNG stores lengths and checksums:
// 0x0000001D becomes 00 00 00 1D.
inline void put32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts only the data, not the four-letter kind or the CRC; std::string(kind, 4) takes
// exactly four characters of `kind`.
inline std::string png_chunk(const char* kind, const std::string& data) {
  std::string out;
  put32(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(kind, 4) + data;
  out += body;
  // The CRC covers the kind and the data together, starting from 0 as a fresh checksum.
  put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                         static_cast<uInt>(body.size()))));
  return out;
}

inline std::string png_header(uint32_t width, uint32_t height, int depth = 8, int colour_type = 6,
                              bool interlaced = false) {
  // IHDR data is 13 bytes: width, height, depth, colour type, two zero bytes for compression and
  // filter method, then the interlace flag.
  std::string ihdr;
  put32(ihdr, width);
  put32(ihdr, height);
  ihdr += static_cast<char>(depth);
  ihdr += static_cast<char>(colour_type);
  ihdr += std::string(2, '\0');
  ihdr += static_cast<char>(interlaced ? 1 : 0);
  // The header alone, with no IDAT or IEND, is enough for tests that are refused on size before
  // any pixel data is read.
  return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr);
}

inline std::string deflated(const std::string& raw, int level = 9) {
  // compress2 writes a zlib stream, which is what IDAT holds; the buffer starts at compressBound
  // and shrinks to the written size.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), level);
  out.resize(size);
  return out;
}

// A whole PNG file from its scanlines as the format lays them out (each row's filter byte first).
inline std::string png_file(uint32_t width, uint32_t height, const std::string& scanlines,
                            int depth = 8, int colour_type = 6, bool interlaced = false,
                            int level = 9) {
  return png_header(width, height, depth, colour_type, interlaced) +
         png_chunk("IDAT", deflated(scanlines, level)) + png_chunk("IEND", "");
}

// An 8-bit RGBA PNG of `pixels` (0xAARRGGBB, rows from the top), unfiltered.
inline std::string rgba_png(int width, int height, const std::vector<uint32_t>& pixels) {
  std::string scanlines;
  for (int y = 0; y < height; ++y) {
    // Filter byte 0 (none) before each row.
    scanlines += '\0';
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      // 0xAARRGGBB is stored as bytes R, G, B, A, so 0x80FF0000 becomes FF 00 00 80.
      scanlines += static_cast<char>((p >> 16) & 0xFF);
      scanlines += static_cast<char>((p >> 8) & 0xFF);
      scanlines += static_cast<char>(p & 0xFF);
      scanlines += static_cast<char>(p >> 24);
    }
  }
  return png_file(static_cast<uint32_t>(width), static_cast<uint32_t>(height), scanlines);
}

inline void write_file(const std::string& path, const std::string& bytes) {
  // The temporary stream is flushed and closed when the statement ends.
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace veldo::testing
