// Pictures on the canvas: random images drawn whole and in parts, at every scale and place, give
// exactly what a plain compositor written here gives; each correction and each refusal has its
// message; a relative file name is found where the kit's manual says; the log names the image.
#include "image_files.h"
#include "kit_test_support.h"
#include "platform/picture.h"
#include "platform/system.h"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace veldo::testing {
namespace {

namespace fs = std::filesystem;

// The canvas's pixels, 0xRRGGBB, read straight from its surface.
std::vector<uint32_t> canvas_pixels() {
  cairo_surface_t* canvas = platform::canvas_surface();
  cairo_surface_flush(canvas);
  const unsigned char* data = cairo_image_surface_get_data(canvas);
  const int stride = cairo_image_surface_get_stride(canvas);
  std::vector<uint32_t> pixels(static_cast<size_t>(CANVAS_WIDTH) * CANVAS_HEIGHT);
  for (int y = 0; y < CANVAS_HEIGHT; ++y)
    for (int x = 0; x < CANVAS_WIDTH; ++x)
      pixels[static_cast<size_t>(y) * CANVAS_WIDTH + x] =
          reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x] & 0xFFFFFF;
  return pixels;
}

// The rule of kit.h, as it is written there.
uint32_t over(uint32_t source, uint32_t canvas) {
  const uint32_t a = source >> 24;
  uint32_t result = 0;
  for (int shift : {0, 8, 16}) {
    const uint32_t s = (source >> shift) & 0xFF, d = (canvas >> shift) & 0xFF;
    result |= ((a * s + (255 - a) * d + 127) / 255) << shift;
  }
  return result;
}

int64_t floor_div(int64_t n, int64_t d) {
  return n / d - (n % d != 0 && (n < 0) != (d < 0));
}

// What kit_draw_image_part() must do to `canvas`, worked out canvas pixel by canvas pixel: the
// part is cut to the image and stays where it was asked for, the scale is kept to 1..64.
void reference_part(std::vector<uint32_t>& canvas, const std::vector<uint32_t>& image, int width,
                    int height, int sx, int sy, int w, int h, int x, int y, int scale) {
  scale = std::clamp(scale, 1, 64);
  const int64_t left = std::max<int64_t>(sx, 0), top = std::max<int64_t>(sy, 0);
  const int64_t right = std::min<int64_t>(int64_t{sx} + std::max(w, 0), width);
  const int64_t bottom = std::min<int64_t>(int64_t{sy} + std::max(h, 0), height);
  // Canvas pixel of the requested part's top-left.
  const int64_t px0 = 300 + int64_t{x}, py0 = 250 - int64_t{y};
  for (int64_t py = 0; py < CANVAS_HEIGHT; ++py) {
    const int64_t row = sy + floor_div(py - py0, scale);
    if (row < top || row >= bottom)
      continue;
    for (int64_t px = 0; px < CANVAS_WIDTH; ++px) {
      const int64_t column = sx + floor_div(px - px0, scale);
      if (column < left || column >= right)
        continue;
      uint32_t& pixel = canvas[static_cast<size_t>(py) * CANVAS_WIDTH + px];
      pixel = over(image[static_cast<size_t>(row) * width + column], pixel);
    }
  }
}

class ImageTest : public KitTest {
protected:
  void SetUp() override {
    KitTest::SetUp();
    kit_set_logging(0);
    kit_clear();
    headless::clear_log_lines();
    folder_ = fs::temp_directory_path() /
              ("veldo-image-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    platform::use_wide_vectors(true);
    fs::remove_all(folder_);
    KitTest::TearDown();
  }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  // Writes the pixels as a PNG file and loads it.
  int load(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels) {
    write_file(path(name), rgba_png(width, height, pixels));
    return kit_load_image(path(name).c_str());
  }

  static std::vector<std::string> lines() { return headless::log_lines(); }

  fs::path folder_;
};

// Pixels with alpha in stretches of the three kinds a picture has: transparent, opaque and
// between, each stretch of any length from one pixel, so that every way a row can be cut into
// runs is met.
std::vector<uint32_t> random_picture(std::mt19937& random, int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  size_t i = 0;
  while (i < pixels.size()) {
    const int kind = static_cast<int>(random() % 3);
    const size_t length = 1 + random() % (random() % 2 ? 5 : 60);
    for (size_t k = 0; k < length && i < pixels.size(); ++k, ++i) {
      const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
      pixels[i] = alpha << 24 | (random() & 0xFFFFFF);
    }
  }
  return pixels;
}

TEST_F(ImageTest, RandomPicturesPartsAndScalesMatchAPlainCompositor) {
  std::mt19937 random(1904);
  auto between = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  // The canvas starts in many colours, so that every channel's blending shows.
  for (int i = 0; i < 40; ++i)
    kit_rectangle(i % 24, between(-300, 300), between(-290, 250), between(-300, 300),
                  between(-290, 250), 0);
  std::vector<uint32_t> expected = canvas_pixels();
  for (int round = 0; round < 160; ++round) {
    const int width = round < 10 ? 1 + round % 3 : between(1, 200);
    const int height = round < 10 ? 1 + round / 3 : between(1, 200);
    const std::vector<uint32_t> pixels = random_picture(random, width, height);
    const int image = load("random.png", width, height, pixels);
    ASSERT_GT(image, 0) << lines().back();
    ASSERT_EQ(kit_image_width(image), width);
    ASSERT_EQ(kit_image_height(image), height);
    // Places around and across every edge of the canvas (x -300..300, y 250..-289).
    const int x = between(-320, 320) - (round % 4 == 0 ? width : 0);
    const int y = between(-300, 270) + (round % 5 == 0 ? height : 0);
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << width << " x " << height
                                      << " at (" << x << "," << y << ")");
    // Both ways of blending: with the processor's widest vectors and with the narrower ones.
    platform::use_wide_vectors(round % 2 == 0);
    if (round % 3 == 0) {
      ASSERT_EQ(kit_draw_image(image, x, y), 1);
      reference_part(expected, pixels, width, height, 0, 0, width, height, x, y, 1);
    } else {
      const int sx = between(-10, width + 5), sy = between(-10, height + 5);
      const int w = between(-3, width + 10), h = between(-3, height + 10);
      const int scale = round % 7 == 0 ? between(-2, 70) : between(1, 5);
      ASSERT_EQ(kit_draw_image_part(image, sx, sy, w, h, x, y, scale), 1);
      reference_part(expected, pixels, width, height, sx, sy, w, h, x, y, scale);
    }
    const std::vector<uint32_t> drawn = canvas_pixels();
    for (size_t i = 0; i < drawn.size(); ++i)
      ASSERT_EQ(drawn[i], expected[i])
          << "canvas pixel (" << i % CANVAS_WIDTH << "," << i / CANVAS_WIDTH << ")";
    kit_free_image(image);
  }
}

// Every alpha, picture channel and canvas channel, all 256 x 256 x 256 of them, with both ways of
// blending: row a of the picture has alpha a, column s the channels s, 255 - s and s ^ 0x5A, and
// each draw is over a canvas of one of 256 colours whose channels run through every value.
TEST_F(ImageTest, EveryAlphaOverEveryPairOfChannelsFollowsTheRule) {
  std::vector<uint32_t> pixels;
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t s = 0; s < 256; ++s)
      pixels.push_back(a << 24 | s << 16 | (255 - s) << 8 | (s ^ 0x5A));
  const int image = load("all.png", 256, 256, pixels);
  ASSERT_GT(image, 0);
  cairo_surface_t* canvas = platform::canvas_surface();
  for (bool wide : {true, false}) {
    platform::use_wide_vectors(wide);
    for (uint32_t d = 0; d < 256; ++d) {
      const uint32_t ground = d << 16 | ((d + 85) & 0xFF) << 8 | (d ^ 0xA5);
      kit_define_colour(30, static_cast<int>(ground >> 16), static_cast<int>((ground >> 8) & 0xFF),
                        static_cast<int>(ground & 0xFF), "ground");
      kit_rectangle(30, -300, 250, 300, -289, 0);
      // The picture's top-left at canvas pixel (20, 10).
      kit_draw_image(image, -280, 240);
      cairo_surface_flush(canvas);
      const unsigned char* data = cairo_image_surface_get_data(canvas);
      const int stride = cairo_image_surface_get_stride(canvas);
      int wrong = 0;
      for (int a = 0; a < 256; ++a) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + (10 + a) * stride) + 20;
        for (int s = 0; s < 256; ++s)
          wrong += (row[s] & 0xFFFFFF) != over(pixels[static_cast<size_t>(a) * 256 + s], ground);
      }
      ASSERT_EQ(wrong, 0) << "canvas " << std::hex << ground << (wide ? ", wide" : ", narrow");
    }
  }
}

// The rule's two ends are exact whatever the channels, and halfway rounds to the nearest.
TEST_F(ImageTest, OpaqueAndTransparentPixelsAreExactAndTheRestRoundToTheNearest) {
  kit_define_colour(30, 10, 200, 101, "ground");
  kit_rectangle(30, -300, 250, 300, -289, 0);
  const int image = load("three.png", 3, 1, {0xFF123456u, 0x00FFFFFFu, 0x80FF0000u});
  kit_draw_image(image, 0, 0);
  EXPECT_EQ(headless::canvas_pixel(300, 250), 0x123456u);
  EXPECT_EQ(headless::canvas_pixel(301, 250), 0x0AC865u);
  // Red: (128 * 255 + 127 * 10 + 127) / 255 = 133; green (127 * 200 + 127) / 255 = 100; blue 50.
  EXPECT_EQ(headless::canvas_pixel(302, 250), 0x856432u);
}

TEST_F(ImageTest, EachDrawDescribesItselfNamingTheImageByItsFile) {
  const int image = load("ship.png", 4, 3, std::vector<uint32_t>(12, 0xFF0000FFu));
  kit_set_logging(1);
  headless::clear_log_lines();
  kit_draw_image(image, 10, -20);
  kit_draw_image_part(image, 1, 0, 2, 3, -5, 6, 4);
  EXPECT_EQ(lines(), (std::vector<std::string>{"image ship.png at (10,-20)\n",
                                               "part (1,0) 2 x 3 of image ship.png at (-5,6), "
                                               "scale 4\n"}));
}

TEST_F(ImageTest, AnIllegalImageDrawsAndFreesNothing) {
  const int image = load("dot.png", 1, 1, {0xFF000000u});
  ASSERT_EQ(kit_free_image(image), 1);
  const std::vector<uint32_t> before = canvas_pixels();
  kit_set_logging(1);
  headless::clear_log_lines();
  EXPECT_EQ(kit_draw_image(image, 0, 0), 0);
  EXPECT_EQ(kit_draw_image_part(0, 0, 0, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(kit_free_image(-7), 0);
  EXPECT_EQ(kit_free_image(image), 0);
  EXPECT_EQ(kit_image_width(image), 0);
  EXPECT_EQ(kit_image_height(99), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Illegal image 1; drawing nothing.\n",
                                               "Illegal image 0; drawing nothing.\n",
                                               "Illegal image -7; freeing nothing.\n",
                                               "Illegal image 1; freeing nothing.\n"}));
  EXPECT_EQ(canvas_pixels(), before);
  // A freed image's number is never given out again.
  EXPECT_EQ(load("dot.png", 1, 1, {0xFF000000u}), image + 1);
}

TEST_F(ImageTest, AScaleOutsideOneToSixtyFourIsCorrected) {
  const int image = load("dot.png", 1, 1, {0xFF0000FFu});
  kit_draw_image_part(image, 0, 0, 1, 1, -299, 249, 0);
  kit_draw_image_part(image, 0, 0, 1, 1, -200, 249, -3);
  kit_draw_image_part(image, 0, 0, 1, 1, 0, 249, 1000);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Scale of 0 not possible, using scale 1\n",
                                               "Scale of -3 not possible, using scale 1\n",
                                               "Scale of 1000 not possible, using scale 64\n"}));
  EXPECT_EQ(headless::canvas_pixel(1, 1), 0x0000FFu);
  EXPECT_EQ(headless::canvas_pixel(2, 1), 0xFFFFFFu);
  EXPECT_EQ(headless::canvas_pixel(100, 1), 0x0000FFu);
  EXPECT_EQ(headless::canvas_pixel(101, 1), 0xFFFFFFu);
  EXPECT_EQ(headless::canvas_pixel(363, 64), 0x0000FFu);
  EXPECT_EQ(headless::canvas_pixel(364, 64), 0xFFFFFFu);
  EXPECT_EQ(headless::canvas_pixel(363, 65), 0xFFFFFFu);
}

TEST_F(ImageTest, APartReachingOutsideTheImageIsCutAndStaysInPlace) {
  // Four columns: red, green, blue, black.
  const int image = load("bar.png", 4, 1, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u});
  kit_set_logging(1);
  headless::clear_log_lines();
  kit_draw_image_part(image, -2, 0, 4, 5, 0, 0, 2);
  EXPECT_EQ(lines(),
            (std::vector<std::string>{
                "Part (-2,0) 4 x 5 not inside image bar.png (4 x 1), drawing (0,0) 2 x 1\n",
                "part (0,0) 2 x 1 of image bar.png at (4,0), scale 2\n"}));
  // The two missing columns would have taken canvas pixels 300..303.
  EXPECT_EQ(headless::canvas_pixel(303, 250), 0xFFFFFFu);
  EXPECT_EQ(headless::canvas_pixel(304, 251), 0xFF0000u);
  EXPECT_EQ(headless::canvas_pixel(306, 250), 0x00FF00u);
  EXPECT_EQ(headless::canvas_pixel(308, 250), 0xFFFFFFu);
  EXPECT_EQ(headless::canvas_pixel(304, 252), 0xFFFFFFu);

  headless::clear_log_lines();
  const std::vector<uint32_t> before = canvas_pixels();
  kit_draw_image_part(image, 4, 0, 1, 1, 0, 0, 1);
  kit_draw_image_part(image, 0, 0, -1, 1, 0, 0, 1);
  kit_draw_image_part(image, 0, 0, 0, 1, 0, 0, 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "Part (4,0) 1 x 1 not inside image bar.png (4 x 1), drawing nothing\n",
                         "part (4,0) 0 x 1 of image bar.png at (0,0), scale 1\n",
                         "Part (0,0) -1 x 1 not inside image bar.png (4 x 1), drawing nothing\n",
                         "part (0,0) 0 x 1 of image bar.png at (0,0), scale 1\n",
                         "part (0,0) 0 x 1 of image bar.png at (0,0), scale 1\n"}));
  EXPECT_EQ(canvas_pixels(), before);
}

TEST_F(ImageTest, AMissingFileIsRefusedNamingWhereItWasLookedFor) {
  EXPECT_EQ(kit_load_image("no-such-picture.png"), 0);
  ASSERT_EQ(lines().size(), 1u);
  const std::string line = lines()[0];
  EXPECT_EQ(line.rfind("Cannot load the image no-such-picture.png: no such file (looked in ", 0),
            0u)
      << line;
  // The folders, as the system names them: the working directory's and the program's.
  auto folder_of = [](const std::string& file) {
    std::string where;
    EXPECT_EQ(platform::resolve_path(file, &where), 0) << file;
    return where.substr(0, platform::last_separator(where));
  };
  EXPECT_NE(line.find(folder_of("no-such-picture.png")), std::string::npos) << line;
  EXPECT_NE(line.find(folder_of(platform::beside_program("no-such-picture.png"))),
            std::string::npos)
      << line;
  EXPECT_EQ(kit_load_image(path("absent.png").c_str()), 0);
  EXPECT_EQ(lines().back(), "Cannot load the image " + path("absent.png") +
                                ": no such file (looked in " + folder_of(path("absent.png")) +
                                ")\n");
  EXPECT_EQ(kit_load_image(nullptr), 0);
  EXPECT_EQ(kit_load_image(""), 0);
  EXPECT_EQ(lines().back(), "Cannot load the image \"\": no file name\n");
}

TEST_F(ImageTest, FilesThatAreNoPicturesAreRefusedWithTheirReason) {
  write_file(path("notes.png"), "These are my notes, not a picture.\n");
  const std::string whole = rgba_png(8, 8, std::vector<uint32_t>(64, 0xFF00FF00u));
  write_file(path("cut.png"), whole.substr(0, whole.size() - 20));
  std::string damaged = whole;
  damaged[8 + 25 + 8] = 0x7F; // the compressed data's first byte
  write_file(path("damaged.png"), damaged);
  fs::create_directory(path("folder.png"));
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"notes.png", "not a PNG, JPEG, BMP or GIF file"},
      {"cut.png", "truncated PNG file"},
      {"damaged.png", "damaged PNG file ("},
      {"folder.png", "it is a directory"},
  };
  for (const auto& c : cases) {
    headless::clear_log_lines();
    EXPECT_EQ(kit_load_image(path(c.name).c_str()), 0) << c.name;
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].rfind("Cannot load the image " + path(c.name) + ": " + c.why, 0), 0u)
        << lines()[0];
  }
#ifndef _WIN32
  // Windows has neither files only their owner's rights keep out nor devices in folders.
  if (::geteuid() != 0) {
    write_file(path("locked.png"), whole);
    fs::permissions(path("locked.png"), fs::perms::none);
    EXPECT_EQ(kit_load_image(path("locked.png").c_str()), 0);
    EXPECT_EQ(lines().back(),
              "Cannot load the image " + path("locked.png") + ": Permission denied\n");
  }
  EXPECT_EQ(kit_load_image("/dev/zero"), 0);
  EXPECT_EQ(lines().back(), "Cannot load the image /dev/zero: not a regular file\n");
#endif
}

TEST_F(ImageTest, PicturesTooLargeAreRefusedAlone) {
  write_file(path("wide.png"), png_header(8193, 2));
  EXPECT_EQ(kit_load_image(path("wide.png").c_str()), 0);
  EXPECT_EQ(lines().back(), "Cannot load the image " + path("wide.png") +
                                ": too large (8193 x 2 pixels; at most 8192 x 8192)\n");
  // 4 bytes a pixel of every image held: a picture of 8192 x 8192 would take all 256 MB, so with
  // one other held it is refused, and fits once that one is freed.
  const int small = load("small.png", 2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu));
  ASSERT_GT(small, 0);
  write_file(path("huge.png"), png_header(8192, 8192));
  EXPECT_EQ(kit_load_image(path("huge.png").c_str()), 0);
  EXPECT_EQ(lines().back(),
            "Cannot load the image " + path("huge.png") +
                ": too large (8192 x 8192 pixels would take the images held past 256 MB; "
                "kit_free_image() frees some)\n");
  kit_free_image(small);
  EXPECT_EQ(kit_load_image(path("huge.png").c_str()), 0);
  EXPECT_EQ(lines().back(), "Cannot load the image " + path("huge.png") + ": truncated PNG file\n");
}

TEST_F(ImageTest, ARelativeNameIsFoundBesideTheScriptThenBesideTheProgram) {
  const std::vector<uint32_t> red(4, 0xFFFF0000u);
  const std::vector<uint32_t> blue(4, 0xFF0000FFu);
  const std::string name = "veldo-image-test-" + std::to_string(::getpid()) + ".png";
  const std::string beside_program = platform::beside_program(name);
  write_file(beside_program, rgba_png(2, 2, red));
  int image = kit_load_image(name.c_str());
  fs::remove(beside_program);
  ASSERT_GT(image, 0) << lines().back();
  kit_draw_image(image, 0, 0);
  EXPECT_EQ(headless::canvas_pixel(300, 250), 0xFF0000u);

  // The script's folder comes first: in a replay, where the recording found its pictures.
  write_file(path(name), rgba_png(2, 2, blue));
  kit.script_path = path("VELDO.SCR");
  image = kit_load_image(name.c_str());
  ASSERT_GT(image, 0) << lines().back();
  kit_draw_image(image, 0, 0);
  EXPECT_EQ(headless::canvas_pixel(300, 250), 0x0000FFu);
}

TEST(ImageBeforeOpen, PicturesLoadBeforeTheKitOpensButDrawOnlyAfter) {
  headless::reset();
  const fs::path file =
      fs::temp_directory_path() / ("veldo-image-early-" + std::to_string(::getpid()) + ".png");
  write_file(file.string(), rgba_png(3, 2, std::vector<uint32_t>(6, 0xFF00FF00u)));
  const int image = kit_load_image(file.string().c_str());
  fs::remove(file);
  ASSERT_EQ(image, 1);
  EXPECT_EQ(kit_image_width(image), 3);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(kit_draw_image(image, 0, 0), 0);
  EXPECT_EQ(kit_draw_image_part(image, 0, 0, 1, 1, 0, 0, 1), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "veldo: kit_draw_image() called before kit_open(); it does nothing\n"
            "veldo: kit_draw_image_part() called before kit_open(); it does nothing\n");
  ASSERT_EQ(kit_open(nullptr, nullptr, "", 1), 1);
  kit_clear();
  EXPECT_EQ(kit_draw_image(image, 0, 0), 1);
  EXPECT_EQ(headless::canvas_pixel(302, 251), 0x00FF00u);
  EXPECT_EQ(kit_free_image(image), 1);
  kit_close();
}

} // namespace
} // namespace veldo::testing
