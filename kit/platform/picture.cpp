// Pictures: kept as runs of opaque and of other pixels per row, and drawn by copying the one and
// blending the other, straight into the target's image data, skipping what is transparent.
// Drawing a sprite then costs little more than copying its pixels would (bench/pictures compares
// it with that, with Cairo and with SDL2's blitter).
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
// The largest scale drawn: each picture pixel a block of at most this many pixels across.
constexpr int MAX_SCALE = 64;
// Blend runs are made a multiple of this long (see blend()).
constexpr int BLEND_STEP = 4;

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

// The same rule on eight pixels at once, in the compiler's portable vectors: every channel gets a
// 16-bit lane of its own (blue and red in one vector, green in another), so that a vector unit
// multiplies many channels with one instruction (SSE2 eight, AVX2 sixteen). Where the target has
// no vector unit the compiler writes the same operations lane by lane: the results are the same
// integers everywhere.
typedef uint32_t Pixels __attribute__((vector_size(16)));
typedef uint16_t Lanes __attribute__((vector_size(16)));
constexpr int64_t VECTOR_PIXELS = sizeof(Pixels) / sizeof(uint32_t);

inline Lanes rounded_share(Lanes source, Lanes target, Lanes alpha) {
  const Lanes x = source * alpha + target * (255 - alpha) + 128;
  return (x + (x >> 8)) >> 8;
}

inline Pixels over(Pixels source, Pixels target) {
  const Pixels alpha = source >> 24;
  const Lanes alphas = (Lanes)(alpha | (alpha << 16));
  const Lanes blue_red =
      rounded_share((Lanes)(source & 0xFF00FFu), (Lanes)(target & 0xFF00FFu), alphas);
  const Lanes green =
      rounded_share((Lanes)((source >> 8) & 0xFFu), (Lanes)((target >> 8) & 0xFFu), alphas);
  return (Pixels)blue_red | ((Pixels)green << 8) | OPAQUE;
}

inline Pixels load(const uint32_t* pixels) {
  Pixels vector;
  std::memcpy(&vector, pixels, sizeof vector);
  return vector;
}

inline void store(uint32_t* pixels, Pixels vector) {
  std::memcpy(pixels, &vector, sizeof vector);
}

// Puts `count` pixels over the target's, a vector at a time. A count that is not a multiple of a
// vector ends with one more vector that overlaps the one before it: it is worked out from the
// target as it was before any was stored, so the pixels the two share get the same values from
// both. A sprite's runs are short, and the fewer the branches, the fewer the processor guesses
// wrong.
inline void blend(uint32_t* target, const uint32_t* source, int64_t count) {
  if (count < VECTOR_PIXELS) {
    for (int64_t i = 0; i < count; ++i)
      target[i] = over(source[i], target[i]);
    return;
  }
  const int64_t last = count - VECTOR_PIXELS;
  const Pixels last_out = over(load(source + last), load(target + last));
  for (int64_t i = 0; i < last; i += VECTOR_PIXELS)
    store(target + i, over(load(source + i), load(target + i)));
  store(target + last, last_out);
}

// Copies `count` pixels, a vector at a time, the last one overlapping the one before it; for the
// short runs of a sprite that costs less than a call of the C library's copy.
inline void copy(uint32_t* target, const uint32_t* source, int64_t count) {
  if (count < VECTOR_PIXELS || count >= 64) {
    std::memcpy(target, source, static_cast<size_t>(count) * sizeof *target);
    return;
  }
  const int64_t last = count - VECTOR_PIXELS;
  for (int64_t i = 0; i < last; i += VECTOR_PIXELS)
    store(target + i, load(source + i));
  store(target + last, load(source + last));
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
    // A blend is done a vector at a time, so a blend run is made a multiple of its pixels long
    // where the row allows, taking in the start of what follows: the rule gives an opaque pixel
    // exactly and leaves the target under a transparent one exactly as it was.
    int taken = 0;
    for (const Stretch& stretch : stretches) {
      const int start = std::max(stretch.start, taken);
      if (start >= stretch.end || stretch.kind == CLEAR) {
        taken = std::max(taken, stretch.end);
        continue;
      }
      int end = stretch.end;
      if (stretch.kind == BLEND)
        end = std::min(start + (end - start + BLEND_STEP - 1) / BLEND_STEP * BLEND_STEP, width);
      runs_.push_back(
          {static_cast<uint16_t>(start), static_cast<uint16_t>(end), stretch.kind == SOLID});
      taken = end;
    }
  }
  row_runs_.push_back(static_cast<uint32_t>(runs_.size()));
}

void draw_picture(cairo_surface_t* target, const Picture& picture, const PixelBox& part,
                  PixelPoint at, int scale) {
  if (target == nullptr || cairo_surface_status(target) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || scale < 1 || scale > MAX_SCALE)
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
  // Target column of picture column c: column_origin + c * scale.
  const int64_t column_origin = at.x - part.left * scale;
  // A scaled row is first written out at its target size, each pixel repeated across its block,
  // and then copied or blended like a row of its own into each of the block's rows. Blocks reach
  // at most MAX_SCALE - 1 pixels past either side of the target, so with margins that wide they
  // are written whole. The kit runs on one thread, so one such row serves every call.
  static std::vector<uint32_t> scaled_row;
  const size_t scaled_size = static_cast<size_t>(target_width + 2 * MAX_SCALE);
  if (scale > 1 && scaled_row.size() < scaled_size)
    scaled_row.resize(scaled_size);
  uint32_t* const scaled = scale > 1 ? scaled_row.data() + MAX_SCALE : nullptr;

  // The target pixels the part covers.
  const int64_t left = std::max<int64_t>(column_origin + first_column * scale, 0);
  const int64_t right = std::min(column_origin + end_column * scale, target_width);
  const int64_t top = std::max<int64_t>(at.y + (first_row - part.top) * scale, 0);
  const int64_t bottom = std::min(at.y + (end_row - part.top) * scale, target_height);
  // The target pixels of each row's runs are asked of the memory all at once, before any is
  // needed, so that it fetches them side by side rather than one after the other: the canvas is
  // larger than a processor's nearest caches, and a blend must read what it draws over.
  // (bench/pictures's sprites took about 40% less time with it, on the machine it was measured
  // on.)
  for (int64_t row = first_row; row < end_row; ++row) {
    const auto* runs = picture.runs_.data() + picture.row_runs_[static_cast<size_t>(row)];
    const auto* runs_end = picture.runs_.data() + picture.row_runs_[static_cast<size_t>(row) + 1];
    if (runs == runs_end)
      continue;
    const int64_t from =
        std::max<int64_t>(column_origin + std::max<int64_t>(runs->start, first_column) * scale, 0);
    const int64_t to = std::min(
        column_origin + std::min<int64_t>(runs_end[-1].end, end_column) * scale, target_width);
    const int64_t block_top = at.y + (row - part.top) * scale;
    for (int64_t y = std::max<int64_t>(block_top, 0);
         from < to && y < std::min(block_top + scale, target_height); ++y)
      for (int64_t x = from; x < to + 15; x += 16)
        __builtin_prefetch(data + y * stride + std::min(x, to - 1) * 4, 1);
  }

  for (int64_t row = first_row; row < end_row; ++row) {
    const uint32_t* source = picture.pixels_.data() + row * picture.width_;
    const auto* runs = picture.runs_.data() + picture.row_runs_[static_cast<size_t>(row)];
    const auto* runs_end = picture.runs_.data() + picture.row_runs_[static_cast<size_t>(row) + 1];
    // The first run that reaches the visible columns: the row's first, unless the part starts
    // farther in (a frame of a sprite sheet) or the canvas's edge cuts it.
    if (runs < runs_end && runs->end <= first_column)
      runs = std::upper_bound(
          runs, runs_end, first_column,
          [](int64_t column, const Picture::Run& run) { return column < run.end; });
    const int64_t block_top = at.y + (row - part.top) * scale;
    if (scale == 1) {
      // Picture column c is target column column_origin + c.
      uint32_t* line = reinterpret_cast<uint32_t*>(data + block_top * stride);
      for (const auto* run = runs; run < runs_end && run->start < end_column; ++run) {
        const int64_t start = std::max<int64_t>(run->start, first_column);
        const int64_t count = std::min<int64_t>(run->end, end_column) - start;
        uint32_t* out = line + (column_origin + start);
        if (run->copy)
          copy(out, source + start, count);
        else
          blend(out, source + start, count);
      }
      continue;
    }
    for (const auto* run = runs; run < runs_end && run->start < end_column; ++run) {
      const int64_t end = std::min<int64_t>(run->end, end_column);
      int64_t c = std::max<int64_t>(run->start, first_column);
      for (uint32_t* block = scaled + column_origin + c * scale; c < end; ++c, block += scale)
        std::fill_n(block, scale, source[c]);
    }
    for (int64_t y = std::max<int64_t>(block_top, 0);
         y < std::min(block_top + scale, target_height); ++y) {
      auto* line = reinterpret_cast<uint32_t*>(data + y * stride);
      for (const auto* run = runs; run < runs_end && run->start < end_column; ++run) {
        const int64_t from = std::max<int64_t>(
            column_origin + std::max<int64_t>(run->start, first_column) * scale, 0);
        const int64_t to =
            std::min(column_origin + std::min<int64_t>(run->end, end_column) * scale, target_width);
        if (run->copy)
          copy(line + from, scaled + from, to - from);
        else
          blend(line + from, scaled + from, to - from);
      }
    }
  }
  cairo_surface_mark_dirty_rectangle(target, static_cast<int>(left), static_cast<int>(top),
                                     static_cast<int>(right - left),
                                     static_cast<int>(bottom - top));
}

} // namespace veldo::platform
