// Pictures: kept as the opaque stretches and the other pixels of each row, and drawn by copying the
// one and blending the other, straight into the target's image data, skipping what is
// transparent. Drawing a sprite then costs not much more than copying its pixels would
// (bench/pictures compares it with that, with Cairo and with SDL2's blitter).
#include "picture.h"

#include <cairo.h>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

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

// The same rule on four or eight pixels at once, in the compiler's portable vectors: every
// channel gets a 16-bit lane of its own (blue and red in one vector, green in another), so that a
// vector unit multiplies many channels with one instruction. Where the target has no vector unit
// the compiler writes the same operations lane by lane: the results are the same integers
// everywhere.
typedef uint32_t Pixels __attribute__((vector_size(16)));
typedef uint16_t Lanes __attribute__((vector_size(16)));
typedef uint32_t WidePixels __attribute__((vector_size(32)));
typedef uint16_t WideLanes __attribute__((vector_size(32)));
constexpr int64_t VECTOR_PIXELS = sizeof(Pixels) / sizeof(uint32_t);

#define ALWAYS_INLINE inline __attribute__((always_inline))
// The eight-pixel vectors never cross a call (every function that takes or gives one is inlined),
// so how a call would pass them does not matter.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

template <typename L> ALWAYS_INLINE L rounded_share(L source, L target, L alpha) {
  const L x = source * alpha + target * (255 - alpha) + 128;
  return (x + (x >> 8)) >> 8;
}

template <typename P, typename L> ALWAYS_INLINE P over_vector(P source, P target) {
  const P alpha = source >> 24;
  const L alphas = (L)(alpha | (alpha << 16));
  const L blue_red = rounded_share<L>((L)(source & 0xFF00FFu), (L)(target & 0xFF00FFu), alphas);
  const L green = rounded_share<L>((L)((source >> 8) & 0xFFu), (L)((target >> 8) & 0xFFu), alphas);
  return (P)blue_red | ((P)green << 8) | OPAQUE;
}

ALWAYS_INLINE Pixels over(Pixels source, Pixels target) {
  return over_vector<Pixels, Lanes>(source, target);
}

ALWAYS_INLINE Pixels load(const uint32_t* pixels) {
  Pixels vector;
  std::memcpy(&vector, pixels, sizeof vector);
  return vector;
}

ALWAYS_INLINE void store(uint32_t* pixels, Pixels vector) {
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

// ---- Drawing a picture from its windows ------------------------------------------------------

// Where a run, window or pixel of the flat lists is: (row << 16) | column.
constexpr int ROW_SHIFT = 16;
constexpr uint32_t COLUMN_MASK = 0xFFFF;

uint32_t at_of(uint32_t at) {
  return at;
}

uint32_t at_of(const Picture::Span& span) {
  return span.at;
}

// Where the picture's rows land: picture pixel (row, column) is target pixel
// offset + row * stride + column, and its own pixel row * width + column.
struct Placing {
  uint32_t* target;
  int64_t stride; // in pixels
  int64_t offset;
  const uint32_t* source;
  int64_t width;
  ALWAYS_INLINE uint32_t* to(uint32_t at) const {
    return target + offset + int64_t{at >> ROW_SHIFT} * stride + (at & COLUMN_MASK);
  }
  ALWAYS_INLINE const uint32_t* from(uint32_t at) const {
    return source + int64_t{at >> ROW_SHIFT} * width + (at & COLUMN_MASK);
  }
};

// Copies runs of `longest` / 2 up to `longest` pixels each (any length, with the C library's
// copy, where `longest` is 0): the first half of the moves from the run's start, the second from
// its end, overlapping in the middle, so that every run of the list takes the same moves.
template <int longest>
ALWAYS_INLINE void copy_spans(const Placing& placing,
                              std::pair<const Picture::Span*, const Picture::Span*> list) {
  const Picture::Span* spans = list.first;
  const Picture::Span* const end = list.second;
  const Placing at = placing; // a copy the stores below cannot reach, kept in registers
  for (; spans < end; ++spans) {
    uint32_t* const to = at.to(spans->at);
    const uint32_t* const from = at.from(spans->at);
    if constexpr (longest == 0) {
      std::memcpy(to, from, size_t{spans->count} * sizeof(uint32_t));
    } else {
      const int64_t back = int64_t{spans->count} - longest / 2;
      for (int i = 0; i < longest / 2; i += VECTOR_PIXELS)
        store(to + i, load(from + i));
      for (int i = 0; i < longest / 2; i += VECTOR_PIXELS)
        store(to + back + i, load(from + back + i));
    }
  }
}

// Copies the part of each run that lies in columns first_column up to end_column.
void copy_cut_spans(const Placing& placing, const Picture::Span* spans, const Picture::Span* end,
                    int64_t first_column, int64_t end_column) {
  for (; spans < end; ++spans) {
    const int64_t column = spans->at & COLUMN_MASK;
    const int64_t from = std::max(column, first_column);
    const int64_t to = std::min(column + spans->count, end_column);
    if (from < to) {
      const uint32_t start = (spans->at & ~COLUMN_MASK) | static_cast<uint32_t>(from);
      std::memcpy(placing.to(start), placing.from(start), static_cast<size_t>(to - from) * 4);
    }
  }
}

// Blends the pixels of the list that lie in columns first_column up to end_column.
void blend_pixels(const Placing& placing, const uint32_t* pixels, const uint32_t* end,
                  int64_t first_column, int64_t end_column) {
  for (; pixels < end; ++pixels) {
    const int64_t column = *pixels & COLUMN_MASK;
    if (column >= first_column && column < end_column) {
      uint32_t* const pixel = placing.to(*pixels);
      *pixel = over(*placing.from(*pixels), *pixel);
    }
  }
}

// Blends the windows that lie in columns first_column up to end_column, and the pixels in them of
// those that lie across either end.
void blend_cut_windows(const Placing& placing, const uint32_t* windows, const uint32_t* end,
                       int64_t first_column, int64_t end_column) {
  for (; windows < end; ++windows) {
    const int64_t column = *windows & COLUMN_MASK;
    if (column >= first_column && column + VECTOR_PIXELS <= end_column) {
      uint32_t* const to = placing.to(*windows);
      store(to, over(load(placing.from(*windows)), load(to)));
    } else {
      for (int64_t pixel = std::max(column, first_column);
           pixel < std::min(column + VECTOR_PIXELS, end_column); ++pixel) {
        const uint32_t at = (*windows & ~COLUMN_MASK) | static_cast<uint32_t>(pixel);
        *placing.to(at) = over(*placing.from(at), *placing.to(at));
      }
    }
  }
}

// Blends the windows two at a time, in one vector of eight pixels: no two overlap, so both are
// read before either is written. This is the way for every processor, in the compiler's portable
// vectors.
ALWAYS_INLINE void blend_windows_with(const Placing& placing, const uint32_t* windows,
                                      const uint32_t* end) {
  const Placing at = placing; // a copy the stores below cannot reach, kept in registers
  for (; end - windows >= 2; windows += 2) { // (no pointer past an empty list: it may be null)
    uint32_t* const first = at.to(windows[0]);
    uint32_t* const second = at.to(windows[1]);
    const WidePixels source = __builtin_shufflevector(
        load(at.from(windows[0])), load(at.from(windows[1])), 0, 1, 2, 3, 4, 5, 6, 7);
    const WidePixels target =
        __builtin_shufflevector(load(first), load(second), 0, 1, 2, 3, 4, 5, 6, 7);
    const WidePixels out = over_vector<WidePixels, WideLanes>(source, target);
    store(first, __builtin_shufflevector(out, out, 0, 1, 2, 3));
    store(second, __builtin_shufflevector(out, out, 4, 5, 6, 7));
  }
  if (windows < end) {
    uint32_t* const last = at.to(*windows);
    store(last, over(load(at.from(*windows)), load(last)));
  }
}

void blend_windows_narrow(const Placing& placing, const uint32_t* windows, const uint32_t* end) {
  blend_windows_with(placing, windows, end);
}

using BlendWindows = void (*)(const Placing&, const uint32_t*, const uint32_t*);

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The same rule with AVX2, in fewer steps. Each channel's a * s + (255 - a) * d is one
// multiply-add of byte pairs: the weights a and 255 - a as unsigned bytes, and the pixels less
// 128 as signed ones (s - 128 and d - 128), whose sum a * (s - 128) + (255 - a) * (d - 128) lies in
// -32640..32385 and so fits a 16-bit lane. Adding 255 * 128 + 127 = 32767 gives
// x = a * s + (255 - a) * d + 127 (0..65152, the lane taken as unsigned), and x / 255 is
// (x * 0x8081) >> 23 exactly for every x below 65536: the high half of the product, shifted by 7.
__attribute__((target("avx2"))) ALWAYS_INLINE __m256i over_avx2(__m256i source, __m256i target) {
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i signed_source = _mm256_xor_si256(source, bias);
  const __m256i signed_target = _mm256_xor_si256(target, bias);
  // Each pixel's alpha into its four bytes.
  const __m256i spread = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3,
                                          3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
  const __m256i alpha = _mm256_shuffle_epi8(source, spread);
  const __m256i inverse = _mm256_xor_si256(alpha, _mm256_set1_epi8(static_cast<char>(0xFF)));
  const __m256i rounding = _mm256_set1_epi16(32767);
  const __m256i reciprocal = _mm256_set1_epi16(static_cast<short>(0x8081));
  const __m256i low = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(alpha, inverse),
                                           _mm256_unpacklo_epi8(signed_source, signed_target));
  const __m256i high = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(alpha, inverse),
                                            _mm256_unpackhi_epi8(signed_source, signed_target));
  const __m256i low_share =
      _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(low, rounding), reciprocal), 7);
  const __m256i high_share =
      _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(high, rounding), reciprocal), 7);
  return _mm256_or_si256(_mm256_packus_epi16(low_share, high_share),
                         _mm256_set1_epi32(static_cast<int>(OPAQUE)));
}

__attribute__((target("avx2"))) void
blend_windows_avx2(const Placing& placing, const uint32_t* windows, const uint32_t* end) {
  const Placing at = placing;
  for (; end - windows >= 2; windows += 2) { // (no pointer past an empty list: it may be null)
    auto* const first = reinterpret_cast<__m128i*>(at.to(windows[0]));
    auto* const second = reinterpret_cast<__m128i*>(at.to(windows[1]));
    const __m256i source =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(at.from(windows[1])),
                            reinterpret_cast<const __m128i*>(at.from(windows[0])));
    const __m256i out = over_avx2(source, _mm256_loadu2_m128i(second, first));
    _mm256_storeu2_m128i(second, first, out);
  }
  if (windows < end) {
    auto* const last = reinterpret_cast<__m128i*>(at.to(*windows));
    const __m256i source = _mm256_castsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at.from(*windows))));
    const __m256i out = over_avx2(source, _mm256_castsi128_si256(_mm_loadu_si128(last)));
    _mm_storeu_si128(last, _mm256_castsi256_si128(out));
  }
}

BlendWindows widest_blend() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? blend_windows_avx2 : blend_windows_narrow;
}
#else
BlendWindows widest_blend() {
  return blend_windows_narrow;
}
#endif

BlendWindows& blend_windows() {
  static BlendWindows chosen = widest_blend();
  return chosen;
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
  make_lists();
}

void Picture::make_lists() {
  std::vector<bool> needed(static_cast<size_t>(width_));
  for (int y = 0; y < height_; ++y) {
    const uint32_t* row = pixels_.data() + static_cast<size_t>(y) * width_;
    const uint32_t at_row = static_cast<uint32_t>(y) << ROW_SHIFT;
    // Opaque runs long enough for a vector are copied; every other pixel that is not
    // transparent is blended.
    for (int x = 0; x < width_; ++x)
      needed[static_cast<size_t>(x)] = kind_of(row[x]) != CLEAR;
    for (int x = 0; x < width_;) {
      int end = x;
      while (end < width_ && kind_of(row[end]) == SOLID)
        ++end;
      const int count = end - x;
      if (count >= VECTOR_PIXELS) {
        int list = 0;
        while (list < COPY_LISTS - 1 && count > (2 * VECTOR_PIXELS << list))
          ++list;
        copies_[list].push_back({at_row | static_cast<uint32_t>(x), static_cast<uint32_t>(count)});
        std::fill(needed.begin() + x, needed.begin() + end, false);
      }
      x = std::max(end, x + 1);
    }
    // The blend windows, from the left, each starting at the first pixel the ones before left
    // out: as few as there can be. One that would reach past the row's end is moved back to end
    // with it, unless that would overlap the one before; then what is left is blended pixel by
    // pixel.
    int covered = 0;
    for (int x = 0; x < width_; ++x) {
      if (!needed[static_cast<size_t>(x)] || x < covered)
        continue;
      const int start = std::min<int>(x, width_ - VECTOR_PIXELS);
      if (start < covered || start < 0) {
        for (; x < width_; ++x)
          if (needed[static_cast<size_t>(x)])
            single_pixels_.push_back(at_row | static_cast<uint32_t>(x));
        break;
      }
      blend_windows_.push_back(at_row | static_cast<uint32_t>(start));
      covered = start + VECTOR_PIXELS;
    }
  }
}

void use_wide_vectors(bool use) {
  blend_windows() = use ? widest_blend() : blend_windows_narrow;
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

  // At scale 1, from the picture's flat lists: as they are when every column of the picture lands
  // on the target, and with each run, window and pixel cut to the columns that do otherwise (a
  // part of a sprite sheet, or a picture across the target's left or right edge).
  if (scale == 1) {
    const int64_t column_origin = at.x - part.left;
    const int64_t first_column = std::max(part.left, -column_origin);
    const int64_t end_column = std::min(part.right, target_width - column_origin);
    const int64_t first_row = std::max(part.top, part.top - at.y);
    const int64_t end_row = std::min(part.bottom, part.top + target_height - at.y);
    if (first_column >= end_column || first_row >= end_row)
      return;
    cairo_surface_flush(target);
    const int64_t stride = cairo_image_surface_get_stride(target) / 4;
    const Placing placing{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target)), stride,
                          (at.y - part.top) * stride + column_origin, picture.pixels_.data(),
                          picture.width_};
    // The stretch of a list in the rows drawn: all of it, unless the target cuts some rows off.
    const bool all_rows = first_row == 0 && end_row == picture.height_;
    const uint32_t from = static_cast<uint32_t>(first_row) << ROW_SHIFT;
    const uint32_t to = static_cast<uint32_t>(end_row) << ROW_SHIFT;
    auto rows_of = [&](const auto& list) {
      auto first = list.data(), end = list.data() + list.size();
      if (all_rows)
        return std::make_pair(first, end);
      auto before = [](const auto& item, uint32_t at) { return at_of(item) < at; };
      first = std::lower_bound(first, end, from, before);
      return std::make_pair(first, std::lower_bound(first, end, to, before));
    };
    const auto blends = rows_of(picture.blend_windows_);
    const auto singles = rows_of(picture.single_pixels_);
    // The target's lines are asked of the memory all at once, before any is needed, so that it
    // fetches them side by side rather than one after the other.
    {
      const int64_t bytes = (end_column - first_column) * 4;
      const auto* line = reinterpret_cast<const unsigned char*>(
          placing.to(from | static_cast<uint32_t>(first_column)));
      for (int64_t row = first_row; row < end_row; ++row, line += stride * 4)
        for (int64_t x = 0; x < bytes + 63; x += 64)
          __builtin_prefetch(line + std::min(x, bytes - 1), 1);
    }
    if (first_column == 0 && end_column == picture.width_) {
      copy_spans<2 * VECTOR_PIXELS>(placing, rows_of(picture.copies_[0]));
      copy_spans<4 * VECTOR_PIXELS>(placing, rows_of(picture.copies_[1]));
      copy_spans<8 * VECTOR_PIXELS>(placing, rows_of(picture.copies_[2]));
      copy_spans<16 * VECTOR_PIXELS>(placing, rows_of(picture.copies_[3]));
      copy_spans<0>(placing, rows_of(picture.copies_[4]));
      blend_windows()(placing, blends.first, blends.second);
      blend_pixels(placing, singles.first, singles.second, 0, picture.width_);
    } else {
      for (const auto& list : picture.copies_) {
        const auto spans = rows_of(list);
        copy_cut_spans(placing, spans.first, spans.second, first_column, end_column);
      }
      blend_cut_windows(placing, blends.first, blends.second, first_column, end_column);
      blend_pixels(placing, singles.first, singles.second, first_column, end_column);
    }
    cairo_surface_mark_dirty_rectangle(target, static_cast<int>(column_origin + first_column),
                                       static_cast<int>(at.y + (first_row - part.top)),
                                       static_cast<int>(end_column - first_column),
                                       static_cast<int>(end_row - first_row));
    return;
  }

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
