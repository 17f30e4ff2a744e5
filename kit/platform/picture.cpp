// Pictures: kept as runs of opaque and of other pixels per row, and drawn by copying the one and
// blending the other, straight into the target's image data. Drawing a sprite then costs about
// what copying its pixels costs (bench/pictures compares it with Cairo and with SDL2's blitter).
#include "picture.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace veldo::platform {

namespace {

// A stretch of opaque or transparent pixels shorter than this is blended with its neighbours
// instead: for so few pixels a run of its own costs more than the blending it saves.
constexpr int SHORTEST_RUN = 4;

constexpr uint32_t OPAQUE = 0xFF000000u;

// The kit's rule for one pixel over an opaque one: red and blue side by side in two 16-bit lanes
// of one word, green alone. Each lane holds x = a * s + (255 - a) * d + 128 <= 65153, and
// (x + (x >> 8)) >> 8 is (x - 128 + 127) / 255 exactly for every such x, so no lane ever carries
// into the next.
inline uint32_t over(uint32_t source, uint32_t target) {
  const uint32_t alpha = source >> 24;
  const uint32_t inverse = 255 - alpha;
  uint32_t red_blue = (source & 0xFF00FFu) * alpha + (target & 0xFF00FFu) * inverse + 0x800080u;
  red_blue = ((red_blue + ((red_blue >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  uint32_t green = (source & 0xFF00u) * alpha + (target & 0xFF00u) * inverse + 0x8000u;
  green = ((green + ((green >> 8) & 0xFF00u)) >> 8) & 0xFF00u;
  return OPAQUE | red_blue | green;
}

int64_t floor_divide(int64_t n, int64_t d) {
  int64_t q = n / d;
  return q - (n % d != 0 && (n < 0) != (d < 0));
}

int64_t ceil_divide(int64_t n, int64_t d) {
  return -floor_divide(-n, d);
}

enum Kind : uint8_t { CLEAR, SOLID, BLEND };

Kind kind_of(uint32_t pixel) {
  const uint32_t alpha = pixel >> 24;
  return alpha == 0 ? CLEAR : alpha == 255 ? SOLID : BLEND;
}

} // namespace

Picture::Picture(int width, int height, std::vector<uint32_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {
  row_runs_.reserve(static_cast<size_t>(height) + 1);
  struct Stretch {
    int start, end;
    Kind kind;
  };
  std::vector<Stretch> stretches;
  for (int y = 0; y < height; ++y) {
    row_runs_.push_back(static_cast<uint32_t>(runs_.size()));
    const uint32_t* row = pixels_.data() + static_cast<size_t>(y) * width;
    // The row's stretches of one kind, with those too short to stand alone made part of a blend.
    stretches.clear();
    for (int x = 0; x < width;) {
      const Kind kind = kind_of(row[x]);
      int end = x + 1;
      while (end < width && kind_of(row[end]) == kind)
        ++end;
      Kind kept = kind;
      const bool inside = x > 0 && end < width;
      if (end - x < SHORTEST_RUN && (kind == SOLID || (kind == CLEAR && inside)))
        kept = BLEND;
      if (!stretches.empty() && stretches.back().kind == kept && kept != CLEAR)
        stretches.back().end = end;
      else
        stretches.push_back({x, end, kept});
      x = end;
    }
    for (const Stretch& stretch : stretches)
      if (stretch.kind != CLEAR)
        runs_.push_back({static_cast<uint16_t>(stretch.start), static_cast<uint16_t>(stretch.end),
                         stretch.kind == SOLID});
  }
  row_runs_.push_back(static_cast<uint32_t>(runs_.size()));
}

void draw_picture(cairo_surface_t* target, const Picture& picture, const PixelBox& part,
                  PixelPoint at, int scale) {
  if (target == nullptr || cairo_surface_status(target) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || scale < 1)
    return;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32)
    return;
  const int64_t target_width = cairo_image_surface_get_width(target);
  const int64_t target_height = cairo_image_surface_get_height(target);

  // The picture's columns and rows whose blocks reach the target.
  const int64_t first_column = std::max(part.left, part.left + floor_divide(-at.x, scale));
  const int64_t end_column =
      std::min(part.right, part.left + ceil_divide(target_width - at.x, scale));
  const int64_t first_row = std::max(part.top, part.top + floor_divide(-at.y, scale));
  const int64_t end_row =
      std::min(part.bottom, part.top + ceil_divide(target_height - at.y, scale));
  if (first_column >= end_column || first_row >= end_row)
    return;

  cairo_surface_flush(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  const int64_t stride = cairo_image_surface_get_stride(target);
  // Target column of picture column c: at.x + (c - part.left) * scale.
  const int64_t column_origin = at.x - part.left * scale;

  for (int64_t row = first_row; row < end_row; ++row) {
    const uint32_t* source = picture.pixels_.data() + row * picture.width_;
    const auto* run = picture.runs_.data() + picture.row_runs_[static_cast<size_t>(row)];
    const auto* runs_end = picture.runs_.data() + picture.row_runs_[static_cast<size_t>(row) + 1];
    // The first run that reaches the visible columns.
    run = std::upper_bound(run, runs_end, first_column,
                           [](int64_t column, const Picture::Run& r) { return column < r.end; });
    const int64_t block_top = at.y + (row - part.top) * scale;
    const int64_t top = std::max<int64_t>(block_top, 0);
    const int64_t bottom = std::min(block_top + scale, target_height);
    for (int64_t y = top; y < bottom; ++y) {
      auto* line = reinterpret_cast<uint32_t*>(data + y * stride);
      for (const auto* r = run; r < runs_end && r->start < end_column; ++r) {
        const int64_t start = std::max<int64_t>(r->start, first_column);
        const int64_t end = std::min<int64_t>(r->end, end_column);
        if (scale == 1) {
          uint32_t* out = line + column_origin + start;
          if (r->copy)
            std::memcpy(out, source + start, static_cast<size_t>(end - start) * sizeof *out);
          else
            for (int64_t c = start; c < end; ++c, ++out)
              *out = over(source[c], *out);
          continue;
        }
        for (int64_t c = start; c < end; ++c) {
          const int64_t left = std::max<int64_t>(column_origin + c * scale, 0);
          const int64_t right = std::min(column_origin + (c + 1) * scale, target_width);
          const uint32_t pixel = source[c];
          if (r->copy)
            std::fill(line + left, line + right, pixel);
          else
            for (int64_t x = left; x < right; ++x)
              line[x] = over(pixel, line[x]);
        }
      }
    }
  }
  const int64_t left = std::max<int64_t>(column_origin + first_column * scale, 0);
  const int64_t right = std::min(column_origin + end_column * scale, target_width);
  const int64_t top = std::max<int64_t>(at.y + (first_row - part.top) * scale, 0);
  const int64_t bottom = std::min(at.y + (end_row - part.top) * scale, target_height);
  cairo_surface_mark_dirty_rectangle(target, static_cast<int>(left), static_cast<int>(top),
                                     static_cast<int>(right - left),
                                     static_cast<int>(bottom - top));
}

} // namespace veldo::platform
