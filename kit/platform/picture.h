// Pictures a program loaded, kept ready to be drawn, and their drawing onto the canvas, shared by
// every backend.
//
// A picture's pixels carry straight (not premultiplied) alpha, as picture files hold it, and are
// put over the target by the kit's integer rule, channel by channel, with the target's channel d,
// the picture's s and its alpha a (each 0..255):
//
//     result = (a * s + (255 - a) * d + 127) / 255      (integer division: rounded to nearest)
//
// so a fully opaque pixel (a = 255) replaces the target's exactly and a fully transparent one
// (a = 0) leaves it exactly as it was.
#pragma once

#include "raster.h"

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace veldo::platform {

class Picture {
public:
  Picture() = default;
  // `pixels` holds `width` x `height` pixels, row after row from the top, each 0xAARRGGBB.
  Picture(int width, int height, std::vector<uint32_t> pixels);

  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

private:
  friend void draw_picture(cairo_surface_t*, const Picture&, const PixelBox&, PixelPoint, int);

  // For drawing at a larger scale, each row is kept as the runs of its pixels that draw something,
  // in order: a run of opaque pixels is copied, any other run blended pixel by pixel, and what
  // lies between runs is fully transparent and left alone. A game's sprite is mostly the one or
  // the other, and copying or skipping a stretch costs far less than blending it (bench/pictures
  // measures it).
  struct Run {
    uint16_t start; // the first column
    uint16_t end;   // the column after the last
    bool copy;      // every pixel of it is opaque
  };

  // A picture drawn at scale 1 with all its columns on the target (a sprite, most often) is drawn
  // from flat lists instead, so that drawing it takes few decisions: its opaque runs, in lists by
  // length, each copied by the same few moves as every other run of its list; the four-pixel
  // windows that are blended (they never overlap one another, so they can be worked on two at a
  // time); and the pixels left at a row's end that no window could take. Each run, window or
  // pixel is at (row << 16) | column, in the order of the rows (so the rows drawn are found by
  // halving when the target's top or bottom edge cuts the picture).
public:
  // Runs of opaque pixels of 4..8, 8..16, 16..32 and 32..64 pixels, and longer ones.
  static constexpr int COPY_LISTS = 5;
  struct Span {
    uint32_t at;
    uint32_t count;
  };

private:
  void make_lists();

  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  std::vector<Run> runs_;
  std::vector<uint32_t>
      row_runs_; // row y's runs are runs_[row_runs_[y]] up to runs_[row_runs_[y + 1]]
  std::vector<Span> copies_[COPY_LISTS];
  std::vector<uint32_t> blend_windows_;
  std::vector<uint32_t> single_pixels_;
};

// Whether pictures may be blended with the processor's widest vectors where it has them (on by
// default; the tests turn it off to check the narrower way gives the same pixels).
void use_wide_vectors(bool use);

// Draws the part `part` of the picture (its pixels, right and bottom exclusive; it must lie inside
// the picture) with its top-left pixel at target pixel `at`, each picture pixel a `scale` x `scale`
// block of target pixels (1 <= scale <= 64, no smoothing), put over the target by the rule above.
// What falls outside the target is left out, and costs nothing. The target must be a Cairo image
// surface in CAIRO_FORMAT_RGB24 or CAIRO_FORMAT_ARGB32 (others are left alone); its pixels come
// out opaque.
void draw_picture(cairo_surface_t* target, const Picture& picture, const PixelBox& part,
                  PixelPoint at, int scale);

} // namespace veldo::platform
