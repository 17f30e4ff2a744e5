// Pictures drawn three ways in one run, frame by frame in turn, each frame timed by the CPU time
// this thread spent on it (on a machine busy with other work, wall-clock times jump by whole
// scheduler time slices):
//
//   kit    the kit's calls on the headless canvas: kit_draw_image() for a sprite, and
//          kit_draw_image_part() for a frame of a sprite sheet drawn twice as large.
//   cairo  plain Cairo as its users write it, on an RGB24 surface of the canvas's size: the
//          pictures loaded with cairo_image_surface_create_from_png() (premultiplied, as Cairo
//          keeps them), a new context per frame, and per sprite cairo_set_source_surface() and
//          cairo_paint(); per scaled part a translation and scale, the sheet as source with the
//          nearest filter, and the part's rectangle filled.
//   sdl2   SDL2's software blitter on an XRGB8888 surface of the canvas's size: the pictures as
//          ARGB8888 surfaces with per-pixel alpha (SDL_BLENDMODE_BLEND, as SDL_image gives them)
//          and run-length encoding (SDL_SetSurfaceRLE(), as SDL's manual advises for surfaces
//          blitted often), SDL_BlitSurface() per sprite and SDL_BlitScaled() per part.
//   copy   what copying the sprites' pixels costs: each sprite's 32 rows copied into the canvas
//          with memcpy, nothing blended, the floor any way of drawing them stands on.
//
// A frame is 1,000 pictures at places spread over the canvas, some across its edges: sprites of
// 32 x 32 (a beetle with antialiased edges on a transparent background), the same with a soft
// drop shadow (far more pixels between transparent and opaque), sprites all of whose pixels are
// between (the most blending there can be), or parts of 16 x 16 of an 8-frame sprite sheet drawn
// at scale 2. The benchmark prints how much of each picture is transparent, opaque and between.
// The goal is set for the sprites and the scaled parts. After the timings every side draws each
// frame once on the same background and the benchmark counts the canvas pixels that differ from
// the kit's and by how much: the kit rounds its rule exactly, Cairo works on premultiplied pixels
// (a pixel between loses precision when the file is read), SDL2 divides by 256 for 255, and its
// scaled blit picks some source pixels of its own near a part's edges.
//
//   pictures [frames]   (default 1000 timed frames of each side, after 100 of warm-up)
#include <veldo/headless.h>
#include <veldo/kit.h>

#include "cpu_time.h"

#include <SDL.h>
#include <cairo.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 601;
constexpr int HEIGHT = 540;
constexpr int ORIGIN_X = 300;
constexpr int ORIGIN_Y = 250;
constexpr int PICTURES_A_FRAME = 1000;
constexpr int SIDE = 32;
constexpr int TILE = 16;
constexpr int FRAMES_IN_SHEET = 8;

// ---- The pictures -------------------------------------------------------------------------------

struct Picture {
  int width, height;
  std::vector<uint32_t> pixels; // 0xAARRGGBB, straight alpha
};

uint32_t argb(double alpha, int red, int green, int blue) {
  const uint32_t a = static_cast<uint32_t>(std::clamp(std::lround(alpha * 255), 0L, 255L));
  return a << 24 | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
         static_cast<uint32_t>(blue);
}

// A game's sprite: a beetle with antialiased edges (its coverage of each pixel sampled 4 x 4
// times) on a transparent background.
bool in_beetle(double x, double y) {
  const double body = (x - 16) * (x - 16) / 110.0 + (y - 18) * (y - 18) / 150.0;
  const double head = (x - 16) * (x - 16) + (y - 5.5) * (y - 5.5);
  const bool legs = y > 9 && y < 27 && std::fmod(y, 6) < 1.2 && std::abs(x - 16) < 14.5;
  return body <= 1 || head <= 20 || legs;
}

Picture sprite() {
  Picture p{SIDE, SIDE, {}};
  for (int y = 0; y < SIDE; ++y)
    for (int x = 0; x < SIDE; ++x) {
      int covered = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          covered += in_beetle(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
      p.pixels.push_back(covered == 0 ? 0 : argb(covered / 16.0, 60 + 5 * y, 120 - 3 * x, 40));
    }
  return p;
}

// A round body with a soft edge over a soft drop shadow: many more pixels between.
Picture shadowed() {
  Picture p{SIDE, SIDE, {}};
  for (int y = 0; y < SIDE; ++y)
    for (int x = 0; x < SIDE; ++x) {
      const double body = 12.5 - std::hypot(x + 0.5 - 15, y + 0.5 - 14);
      const double shadow = 14.5 - std::hypot(x + 0.5 - 17.5, y + 0.5 - 17.5);
      uint32_t pixel = 0;
      if (shadow > 0)
        pixel = argb(std::min(1.0, shadow / 6) * 0.45, 20, 20, 40);
      if (body > 0)
        pixel = argb(std::min(body, 1.0), 40 + 6 * y, 160 - 3 * x, 90);
      p.pixels.push_back(pixel);
    }
  return p;
}

// Every pixel between transparent and opaque: the most blending a sprite can ask for.
Picture glow() {
  Picture p{SIDE, SIDE, {}};
  for (int y = 0; y < SIDE; ++y)
    for (int x = 0; x < SIDE; ++x)
      p.pixels.push_back(argb(0.1 + 0.8 * ((x * 7 + y * 3) % 32) / 31.0, 255, 140 + 3 * y, 4 * x));
  return p;
}

// Eight frames of a little walker with transparent background, side by side.
Picture sheet() {
  Picture p{TILE * FRAMES_IN_SHEET, TILE, {}};
  for (int y = 0; y < TILE; ++y)
    for (int x = 0; x < p.width; ++x) {
      const int frame = x / TILE, u = x % TILE;
      const bool body = (u - 8) * (u - 8) + (y - 6) * (y - 6) < 20;
      const bool leg = y >= 10 && (u == 5 + frame % 3 || u == 10 - frame % 3);
      const bool edge = (u - 8) * (u - 8) + (y - 6) * (y - 6) < 28;
      p.pixels.push_back(body   ? argb(1, 200, 60 + 20 * frame, 40)
                         : leg  ? argb(1, 30, 30, 30)
                         : edge ? argb(0.5, 200, 60, 40)
                                : 0);
    }
  return p;
}

void put32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((value >> shift) & 0xFF);
}

void put_chunk(std::string& out, const char* kind, const std::string& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(kind, 4) + data;
  out += body;
  put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                         static_cast<uInt>(body.size()))));
}

// The picture as an 8-bit RGBA PNG file, its straight alpha exactly as it is.
bool write_png(const Picture& p, const std::string& path) {
  std::string raw;
  for (int y = 0; y < p.height; ++y) {
    raw += '\0';
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.pixels[static_cast<size_t>(y) * p.width + x];
      raw += {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c),
              static_cast<char>(c >> 24)};
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
  packed.resize(size);
  std::string png("\x89PNG\r\n\x1a\n", 8), header;
  put32(header, static_cast<uint32_t>(p.width));
  put32(header, static_cast<uint32_t>(p.height));
  header += {8, 6, 0, 0, 0};
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", "");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && written;
}

// ---- The frames ---------------------------------------------------------------------------------

struct Place {
  int x, y;  // canvas coordinates of the top-left pixel
  int frame; // of the sheet, for a scaled part
};

// What a frame draws: 1,000 of one sprite, or 1,000 frames of the sheet at scale 2.
enum Work { SPRITES, SHADOWED, ALL_BETWEEN, SCALED_PARTS, WORKS };
constexpr const char* WORK_NAMES[WORKS] = {"sprites 32x32", "shadowed 32x32", "all-between 32x32",
                                           "parts 16x16 x2"};

std::vector<Place> places() {
  std::vector<Place> result;
  unsigned seed = 2024;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<unsigned>(range));
  };
  for (int i = 0; i < PICTURES_A_FRAME; ++i)
    result.push_back({next(640) - 320, next(560) - 290, i % FRAMES_IN_SHEET});
  return result;
}

// Each side keeps its own form of the four pictures, indexed by Work (SCALED_PARTS: the sheet).
struct KitSide {
  int images[WORKS] = {};
  void draw(Work work, const std::vector<Place>& at) const {
    for (const Place& p : at) {
      if (work == SCALED_PARTS)
        kit_draw_image_part(images[work], p.frame * TILE, 0, TILE, TILE, p.x, p.y, 2);
      else
        kit_draw_image(images[work], p.x, p.y);
    }
  }
};

struct CairoSide {
  cairo_surface_t* canvas = nullptr;
  cairo_surface_t* pictures[WORKS] = {};
  void draw(Work work, const std::vector<Place>& at) const {
    cairo_t* cr = cairo_create(canvas);
    for (const Place& p : at) {
      const double px = ORIGIN_X + p.x, py = ORIGIN_Y - p.y;
      if (work == SCALED_PARTS) {
        cairo_save(cr);
        cairo_translate(cr, px, py);
        cairo_scale(cr, 2, 2);
        cairo_set_source_surface(cr, pictures[work], -p.frame * TILE, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr, 0, 0, TILE, TILE);
        cairo_fill(cr);
        cairo_restore(cr);
      } else {
        cairo_set_source_surface(cr, pictures[work], px, py);
        cairo_paint(cr);
      }
    }
    cairo_destroy(cr);
  }
};

struct SdlSide {
  SDL_Surface* canvas = nullptr;
  SDL_Surface* pictures[WORKS] = {};
  void draw(Work work, const std::vector<Place>& at) const {
    for (const Place& p : at) {
      SDL_Rect where{ORIGIN_X + p.x, ORIGIN_Y - p.y, SIDE, SIDE};
      if (work == SCALED_PARTS) {
        SDL_Rect part{p.frame * TILE, 0, TILE, TILE};
        SDL_BlitScaled(pictures[work], &part, canvas, &where);
      } else {
        SDL_BlitSurface(pictures[work], nullptr, canvas, &where);
      }
    }
  }
};

// The floor: each sprite's visible rows copied into the kit's canvas as they are.
struct CopySide {
  cairo_surface_t* canvas = nullptr;
  const Picture* sprite = nullptr;
  void draw(const std::vector<Place>& at) const {
    unsigned char* data = cairo_image_surface_get_data(canvas);
    const int stride = cairo_image_surface_get_stride(canvas);
    for (const Place& p : at) {
      const int left = std::max(ORIGIN_X + p.x, 0);
      const int right = std::min(ORIGIN_X + p.x + SIDE, WIDTH);
      for (int y = std::max(ORIGIN_Y - p.y, 0); y < std::min(ORIGIN_Y - p.y + SIDE, HEIGHT); ++y)
        if (left < right)
          std::memcpy(data + y * stride + left * 4,
                      sprite->pixels.data() + (y - ORIGIN_Y + p.y) * SIDE + (left - ORIGIN_X - p.x),
                      static_cast<size_t>(right - left) * 4);
    }
    cairo_surface_mark_dirty(canvas);
  }
};

SDL_Surface* sdl_picture(const Picture& p) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr)
    return nullptr;
  for (int y = 0; y < p.height; ++y)
    std::memcpy(static_cast<unsigned char*>(surface->pixels) + y * surface->pitch,
                p.pixels.data() + static_cast<size_t>(y) * p.width,
                static_cast<size_t>(p.width) * 4);
  SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
  // What SDL's manual advises for a surface blitted again and again: run-length encoded, its
  // transparent stretches are skipped and its opaque ones copied (it made SDL2's sprites 15% faster
  // here).
  SDL_SetSurfaceRLE(surface, 1);
  return surface;
}

// ---- Timing and comparing
// ------------------------------------------------------------------------

struct Side {
  const char* name;
  std::function<void()> draw;
};

// The median CPU time of each side's frames, the sides taking turns frame by frame.
std::vector<double> measure(const std::vector<Side>& sides, int frames) {
  return veldo::bench::median_frame_times(sides.size(), 100, frames,
                                          [&](size_t s) { sides[s].draw(); });
}

constexpr uint32_t BACKGROUND = 0x3C6E8C;

struct Difference {
  int pixels = 0;
  int largest = 0;
};

Difference compare(const std::function<uint32_t(int, int)>& pixel) {
  Difference d;
  for (int y = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x) {
      const uint32_t a = pixel(x, y), b = veldo::headless::canvas_pixel(x, y);
      if (a == b)
        continue;
      ++d.pixels;
      for (int shift : {0, 8, 16})
        d.largest = std::max(d.largest, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                                 static_cast<int>((b >> shift) & 0xFF)));
    }
  return d;
}

} // namespace

// How many of a picture's pixels are transparent, opaque and between, in percent.
std::string shares(const Picture& p) {
  int clear = 0, solid = 0;
  for (uint32_t pixel : p.pixels) {
    clear += (pixel >> 24) == 0;
    solid += (pixel >> 24) == 255;
  }
  const double all = static_cast<double>(p.pixels.size()) / 100;
  char text[80];
  std::snprintf(text, sizeof text, "%.0f%% transparent, %.0f%% opaque, %.0f%% between", clear / all,
                solid / all, (static_cast<double>(p.pixels.size()) - clear - solid) / all);
  return text;
}

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const Picture pictures[WORKS] = {sprite(), shadowed(), glow(), sheet()};
  const std::string prefix = "/tmp/veldo-bench-pictures-" + std::to_string(::getpid()) + "-";

  kit_use_platform("headless");
  kit_open(nullptr, nullptr, "", 1);
  kit_set_logging(0);
  KitSide kit;
  CairoSide cairo;
  cairo.canvas = cairo_image_surface_create(CAIRO_FORMAT_RGB24, WIDTH, HEIGHT);
  SdlSide sdl;
  const bool have_sdl = SDL_Init(0) == 0;
  if (have_sdl)
    sdl.canvas = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGB888);
  else
    std::printf("SDL2 could not be started (%s): its side is skipped.\n", SDL_GetError());
  // Each side reads the pictures as its users would: the kit and Cairo from PNG files, SDL2 as
  // the straight ARGB pixels SDL_image would give.
  for (int w = 0; w < WORKS; ++w) {
    const std::string file = prefix + std::to_string(w) + ".png";
    if (!write_png(pictures[w], file)) {
      std::fprintf(stderr, "pictures: cannot write %s\n", file.c_str());
      return 1;
    }
    kit.images[w] = kit_load_image(file.c_str());
    cairo.pictures[w] = cairo_image_surface_create_from_png(file.c_str());
    std::remove(file.c_str());
    if (have_sdl)
      sdl.pictures[w] = sdl_picture(pictures[w]);
    if (kit.images[w] == 0) {
      std::fprintf(stderr, "pictures: the kit could not load %s\n", file.c_str());
      return 1;
    }
  }
  cairo_surface_t* copy_canvas = cairo_image_surface_create(CAIRO_FORMAT_RGB24, WIDTH, HEIGHT);
  CopySide copy{copy_canvas, &pictures[SPRITES]};

  const std::vector<Place> at = places();
  std::printf("1,000 pictures a frame, median CPU time of %d frames of each side after 100 of "
              "warm-up\n",
              frames);
  for (int w = 0; w < WORKS; ++w)
    std::printf("  %-18s %s\n", WORK_NAMES[w], shares(pictures[w]).c_str());
  bool met = true;
  for (int w = 0; w < WORKS; ++w) {
    const Work work = static_cast<Work>(w);
    std::vector<Side> sides = {{"kit", [&] { kit.draw(work, at); }},
                               {"cairo", [&] { cairo.draw(work, at); }}};
    if (have_sdl)
      sides.push_back({"sdl2", [&] { sdl.draw(work, at); }});
    if (work == SPRITES)
      sides.push_back({"copy", [&] { copy.draw(at); }});
    const std::vector<double> us = measure(sides, frames);
    std::printf("%-18s", WORK_NAMES[w]);
    for (size_t s = 0; s < sides.size(); ++s)
      std::printf("  %s %7.1f us", sides[s].name, us[s]);
    for (size_t s = 1; s < sides.size(); ++s)
      std::printf("  kit/%s %.3f", sides[s].name, us[0] / us[s]);
    std::printf("\n");
    // The goal is set for sprites and scaled parts; the others show where the kit stands when far
    // more of a picture must be blended.
    for (size_t s = 1; s < sides.size() && s < 3; ++s) {
      const bool ok = us[0] <= 0.5 * us[s];
      if (work == SPRITES || work == SCALED_PARTS)
        met = met && ok;
      std::printf("  kit <= 0.50 x %s: %s (%.3f)%s\n", sides[s].name, ok ? "yes" : "no",
                  us[0] / us[s], work == SPRITES || work == SCALED_PARTS ? ", a goal" : "");
    }

    // The pictures, side by side: each side draws the frame once on the same background.
    kit_define_colour(24, BACKGROUND >> 16, (BACKGROUND >> 8) & 0xFF, BACKGROUND & 0xFF, "ground");
    kit_rectangle(24, -300, 250, 300, -289, 0);
    kit.draw(work, at);
    cairo_t* cr = cairo_create(cairo.canvas);
    cairo_set_source_rgb(cr, (BACKGROUND >> 16) / 255.0, ((BACKGROUND >> 8) & 0xFF) / 255.0,
                         (BACKGROUND & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo.draw(work, at);
    cairo_surface_flush(cairo.canvas);
    const Difference from_cairo = compare([&](int x, int y) {
      const unsigned char* row =
          cairo_image_surface_get_data(cairo.canvas) +
          static_cast<size_t>(y) * cairo_image_surface_get_stride(cairo.canvas);
      return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    });
    std::printf("  canvas pixels that differ from the kit's: cairo %d (by up to %d)",
                from_cairo.pixels, from_cairo.largest);
    if (have_sdl) {
      SDL_FillRect(sdl.canvas, nullptr, BACKGROUND);
      sdl.draw(work, at);
      const Difference from_sdl = compare([&](int x, int y) {
        const unsigned char* row = static_cast<const unsigned char*>(sdl.canvas->pixels) +
                                   static_cast<size_t>(y) * sdl.canvas->pitch;
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
      });
      std::printf(", sdl2 %d (by up to %d)", from_sdl.pixels, from_sdl.largest);
    }
    std::printf("\n");
  }
  std::printf("goals (sprites and scaled parts, kit <= 0.50 x cairo and x sdl2): %s\n",
              met ? "met" : "NOT met");

  for (int w = 0; w < WORKS; ++w) {
    if (have_sdl)
      SDL_FreeSurface(sdl.pictures[w]);
    cairo_surface_destroy(cairo.pictures[w]);
    kit_free_image(kit.images[w]);
  }
  if (have_sdl) {
    SDL_FreeSurface(sdl.canvas);
    SDL_Quit();
  }
  cairo_surface_destroy(copy_canvas);
  cairo_surface_destroy(cairo.canvas);
  kit_close();
  return 0;
}
