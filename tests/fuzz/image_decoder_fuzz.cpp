// Feeds arbitrary bytes to the picture decoder as the contents of a file, and draws whatever it
// decodes. The decoder must never read or write out of bounds, overflow or leak; it must stay
// within the memory budget its manual gives it; a picture it accepts must have the size it says
// and no more than the limits allow, and one it refuses must come with no pixels. The picture is
// then drawn over a small canvas, at a place and scale taken from the input, which must touch
// nothing outside the canvas.
//
// The room for pictures is kept at 4 MB (a million pixels), so that no input makes a slow decode
// out of one large header; the refusals above it are the same code at any size.
#include "../../kit/platform/picture.h"
#include "../../kit/src/image_decode.h"

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int64_t ROOM = 4 << 20;
constexpr int CANVAS = 48;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldo;
  const DecodedImage image = decode_image_bytes(data, size, ROOM);
  if (image.width < 0 || image.height < 0)
    std::abort();
  // The budget is that of the size the header gave, when the picture was let through to the
  // decoder; before that only the slack.
  const int64_t pixels = image.fault == ImageFault::TOO_LARGE || image.fault == ImageFault::NO_ROOM
                             ? 0
                             : int64_t{image.width} * image.height;
  if (last_decode_peak_bytes() > pixels * IMAGE_DECODE_BYTES_PER_PIXEL + IMAGE_DECODE_SLACK)
    std::abort();
  if (image.fault != ImageFault::NONE) {
    if (!image.pixels.empty())
      std::abort();
    return 0;
  }
  if (image.width < 1 || image.height < 1 || image.width > IMAGE_MAX_SIDE ||
      image.height > IMAGE_MAX_SIDE || pixels * IMAGE_BYTES_PER_PIXEL > ROOM ||
      image.pixels.size() != static_cast<size_t>(pixels))
    std::abort();

  // Where and how large to draw it comes from the input's last bytes.
  const uint8_t tail[4] = {
      size > 0 ? data[size - 1] : uint8_t{0}, size > 1 ? data[size - 2] : uint8_t{0},
      size > 2 ? data[size - 3] : uint8_t{0}, size > 3 ? data[size - 4] : uint8_t{0}};
  const int scale = 1 + tail[0] % 5;
  const veldo::platform::PixelPoint at{static_cast<int8_t>(tail[1]) % 60,
                                       static_cast<int8_t>(tail[2]) % 60};
  const int part_left = tail[3] % image.width;
  const veldo::platform::Picture picture(image.width, image.height, image.pixels);
  // A canvas with a border of guard pixels around it, which no drawing may change.
  constexpr uint32_t GUARD = 0x5A5A5A5Au;
  std::vector<uint32_t> memory(static_cast<size_t>(CANVAS + 2) * (CANVAS + 2), GUARD);
  cairo_surface_t* canvas = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(memory.data() + CANVAS + 3), CAIRO_FORMAT_RGB24, CANVAS,
      CANVAS, (CANVAS + 2) * 4);
  veldo::platform::draw_picture(canvas, picture, {part_left, 0, image.width, image.height}, at,
                                scale);
  cairo_surface_destroy(canvas);
  for (int y = 0; y < CANVAS + 2; ++y)
    for (int x = 0; x < CANVAS + 2; ++x)
      if ((y == 0 || y == CANVAS + 1 || x == 0 || x == CANVAS + 1) &&
          memory[static_cast<size_t>(y) * (CANVAS + 2) + x] != GUARD)
        std::abort();
  return 0;
}
