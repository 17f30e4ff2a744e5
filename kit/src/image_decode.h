// Reading a picture file into pixels: PNG, JPEG, BMP and GIF (its first frame), with the limits
// that hold against hostile files. It knows nothing else of the kit, so that the fuzzer and the
// native and web decoder checks build it on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace veldo {

// The largest picture the kit takes, in each direction.
constexpr int IMAGE_MAX_SIDE = 8192;
// What the kit keeps of a picture: 4 bytes a pixel.
constexpr int64_t IMAGE_BYTES_PER_PIXEL = 4;
// While a picture is read, the decoder may hold at most this many bytes a pixel of the picture's
// size, plus IMAGE_DECODE_SLACK, whatever the file says: a file whose data would unpack to more
// than its size allows (a compression bomb) is refused as damaged long before it takes the memory.
// The costliest true pictures, 16-bit RGBA that does not compress, interlaced, take up to 32: the
// compressed data and the unpacked rows are each held in a buffer that grows by doubling.
constexpr int64_t IMAGE_DECODE_BYTES_PER_PIXEL = 40;
constexpr int64_t IMAGE_DECODE_SLACK = 4 << 20;

// Where the bytes come from: a file, or memory for the fuzzer. `read` fills up to `size` bytes and
// returns how many it gave (0 at the end); `skip` moves on by `count` bytes (never backwards);
// `rewind` goes back to the first byte and returns false when it cannot.
struct ImageSource {
  void* user = nullptr;
  size_t (*read)(void* user, char* data, size_t size) = nullptr;
  void (*skip)(void* user, size_t count) = nullptr;
  bool (*rewind)(void* user) = nullptr;
};

enum class ImageFault {
  NONE,
  NOT_AN_IMAGE, // no PNG, JPEG, BMP or GIF signature
  TOO_LARGE,    // larger than IMAGE_MAX_SIDE in a direction
  NO_ROOM,      // its pixels would take more than the room left
  TRUNCATED,    // the file ends inside the picture
  DAMAGED,      // anything else the decoder could not make sense of
  NO_MEMORY,    // the system gave no memory for it
  UNREADABLE,   // the source could not be read again from its start
};

struct DecodedImage {
  ImageFault fault = ImageFault::NONE;
  const char* format = ""; // "PNG", "JPEG", "BMP" or "GIF" once its signature is known
  int width = 0;           // known from the header on, also for a picture refused as too large
  int height = 0;
  std::string detail; // for DAMAGED: what the decoder met, in its own short words
  // Row after row from the top, each pixel 0xAARRGGBB with straight (not premultiplied) alpha.
  std::vector<uint32_t> pixels;
};

// Reads the header first and refuses a picture larger than IMAGE_MAX_SIDE in a direction, or one
// whose pixels (IMAGE_BYTES_PER_PIXEL each) would take more than `room` bytes, before any memory
// for its pixels is taken; then decodes it. PNG files give every colour type and bit depth with
// their transparency (palette and tRNS, grey and alpha, 16-bit channels by their high byte,
// interlaced); a colour profile or gamma is not applied. The same file gives the same pixels on
// every build.
DecodedImage decode_image(const ImageSource& source, int64_t room);

// The same for bytes in memory.
DecodedImage decode_image_bytes(const uint8_t* data, size_t size, int64_t room);

// The most memory the decoder held at once during the last decode_image() call, in bytes.
int64_t last_decode_peak_bytes();

} // namespace veldo
