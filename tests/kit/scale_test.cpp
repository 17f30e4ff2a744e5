// The display's scale: the rule that picks the scale and the filter a picture is shown with, the
// way back from a device pixel to the picture pixel under it, VELDO_SCALE's values, and the log
// window drawn at a scale above 1 while the canvas and everything the program sees stay as they
// are.
#include "kit_test_support.h"

#include "platform/backend.h"
#include "platform/scale.h"

#include <cairo.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace veldo::testing {
namespace {

using platform::choose_picture_scale;
using platform::MAX_WHOLE_SCALE;
using platform::PictureScale;
using platform::ScaleFilter;

constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();

TEST(ScaleRule, WholeScalesFitTheRoomAndComeNearestToTheWantedOne) {
  const int width = 601, height = 501;
  std::vector<double> wanted_scales = {UNBOUNDED};
  for (double wanted = 0.25; wanted <= 10.0; wanted += 0.125)
    wanted_scales.push_back(wanted);
  for (double wanted : wanted_scales)
    for (double room = 100.0; room <= 6000.0; room += 37.5)
      for (double aspect : {0.5, 1.0, 2.0}) {
        const double room_width = room, room_height = room * aspect;
        SCOPED_TRACE(std::to_string(wanted) + " in " + std::to_string(room_width) + " x " +
                     std::to_string(room_height));
        const PictureScale chosen =
            choose_picture_scale(wanted, width, height, room_width, room_height);
        const double fits = std::min(room_width / width, room_height / height);
        if (fits < 1.0) {
          // Only a picture that cannot be shown whole at 1:1 is shrunk, just enough.
          EXPECT_EQ(chosen.filter, ScaleFilter::Smooth);
          EXPECT_DOUBLE_EQ(chosen.scale, fits);
          continue;
        }
        EXPECT_EQ(chosen.filter, ScaleFilter::Nearest);
        EXPECT_EQ(chosen.scale, std::floor(chosen.scale));
        EXPECT_GE(chosen.scale, 1.0);
        EXPECT_LE(chosen.scale, MAX_WHOLE_SCALE);
        EXPECT_LE(width * chosen.scale, room_width);
        EXPECT_LE(height * chosen.scale, room_height);
        // No other whole scale that fits is nearer to the one wanted (a half rounds up).
        for (int other = 1; other <= MAX_WHOLE_SCALE && other <= fits; ++other) {
          const double gap = std::fabs(chosen.scale - wanted);
          const double other_gap = std::fabs(other - wanted);
          EXPECT_TRUE(other_gap > gap || (other_gap == gap && other <= chosen.scale)) << other;
        }
      }
}

TEST(ScaleRule, TheScreensOfTheDay) {
  const auto scale_of = [](double wanted, double width, double height) {
    return choose_picture_scale(wanted, 601, 501, width, height).scale;
  };
  // A desktop at GTK's scale factor 2 or 3, with the window sized to its picture.
  EXPECT_EQ(scale_of(2, UNBOUNDED, UNBOUNDED), 2);
  EXPECT_EQ(scale_of(3, UNBOUNDED, UNBOUNDED), 3);
  // The system's DPI / 96: 125% shows 1:1, 150% and 175% show blocks of 2.
  EXPECT_EQ(scale_of(1.25, UNBOUNDED, UNBOUNDED), 1);
  EXPECT_EQ(scale_of(1.5, UNBOUNDED, UNBOUNDED), 2);
  EXPECT_EQ(scale_of(1.75, UNBOUNDED, UNBOUNDED), 2);
  // A page of 800 x 700 CSS pixels at device pixel ratios 1, 2 and 3, as large as fits.
  for (int ratio = 1; ratio <= 3; ++ratio)
    EXPECT_EQ(scale_of(UNBOUNDED, 774.0 * ratio, 640.0 * ratio), ratio);
  // A phone 390 CSS pixels wide at ratio 3 has room for 1.95 times the width: 1:1.
  EXPECT_EQ(scale_of(UNBOUNDED, 390.0 * 3, 800.0 * 3), 1);
  // Room measured in fractions of a CSS pixel still reaches the whole scale it was meant for.
  EXPECT_EQ(scale_of(UNBOUNDED, 400.6666667 * 3, 334.0 * 3), 2);
  // No room at all, or nonsense, is 1:1.
  EXPECT_EQ(scale_of(UNBOUNDED, 0, 0), 1);
  EXPECT_EQ(scale_of(std::nan(""), std::nan(""), 900), 1);
  EXPECT_EQ(scale_of(-2, UNBOUNDED, UNBOUNDED), 1);
  EXPECT_EQ(scale_of(UNBOUNDED, UNBOUNDED, UNBOUNDED), MAX_WHOLE_SCALE);
}

TEST(ScaleRule, EveryDevicePixelMapsBackToTheCanvasPixelItShows) {
  for (int scale = 1; scale <= 3; ++scale) {
    SCOPED_TRACE(scale);
    for (int device = 0; device < 601 * scale; ++device)
      for (double within : {0.0, 0.25, 0.5, 0.999})
        ASSERT_EQ(platform::picture_pixel(device + within, scale), device / scale) << device;
    // Positions given as CSS pixels times the ratio land a hair's breadth short of a block's edge.
    EXPECT_EQ(platform::picture_pixel(200.0 / 3 * 3 * scale, scale), 200);
  }
  // Shrunk below 1:1, the pixels under the device pixels run from the first to the last in order.
  const double shrunk = 390.0 / 601;
  int previous = 0;
  for (int device = 0; device < 390; ++device) {
    const int pixel = platform::picture_pixel(device + 0.5, shrunk);
    EXPECT_GE(pixel, previous);
    EXPECT_LE(pixel, 600);
    previous = pixel;
  }
  EXPECT_EQ(platform::picture_pixel(0, shrunk), 0);
  EXPECT_EQ(previous, 600);
}

TEST(ScaleRule, VeldoScaleTakesWholeNumbersFromOneToEightOnly) {
  for (int n = 1; n <= MAX_WHOLE_SCALE; ++n)
    EXPECT_EQ(platform::parse_scale(std::to_string(n).c_str()), n);
  EXPECT_EQ(platform::parse_scale("03"), 3);
  EXPECT_EQ(platform::parse_scale(nullptr), 0);
  EXPECT_EQ(platform::parse_scale(""), 0);
  for (const char* bad :
       {"0", "9", "12", "2.0", "1.5", " 2", "2 ", "+2", "-1", "two", "2x", "99999999999999999999"})
    EXPECT_EQ(platform::parse_scale(bad), -1) << bad;
}

// ---- The windows at a display scale above 1 ----------------------------------------------------

using DisplayScaleTest = KitTest;

bool dark(uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) < 128 && ((rgb >> 8) & 0xFF) < 128 && (rgb & 0xFF) < 128;
}

// Every pixel of the log window's picture, `scale` per client pixel each way.
std::vector<uint32_t> log_picture(int scale) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < headless::log_window_height() * scale; ++y)
    for (int x = 0; x < headless::log_window_width() * scale; ++x)
      pixels.push_back(headless::log_window_pixel(x, y));
  return pixels;
}

// The rightmost dark column of the picture's bottom `rows` rows, or -1.
int rightmost_dark_at_bottom(int scale, int rows) {
  int rightmost = -1;
  const int height = headless::log_window_height() * scale;
  for (int y = height - rows; y < height; ++y)
    for (int x = 0; x < headless::log_window_width() * scale; ++x)
      if (dark(headless::log_window_pixel(x, y)))
        rightmost = std::max(rightmost, x);
  return rightmost;
}

// Lets the kit pump until its queue is empty, so that pending paints happen.
void settle() {
  once_idle_at(0, [] { headless::click(300, 250); });
  await_event();
  headless::set_idle_handler(nullptr);
}

TEST_F(DisplayScaleTest, TheLogIsDrawnAtTheScaleNotStretchedAndScrollsWholeLines) {
  const int line = platform::fixed_font_line_height();
  const std::string text = "VELDO_MOUSE(-12, 34); the quick brown fox";
  kit_log("%s\n", text.c_str());
  const int right_at_one = rightmost_dark_at_bottom(1, line);
  ASSERT_GT(right_at_one, 100);

  headless::set_display_scale(2);
  settle();
  EXPECT_EQ(cairo_image_surface_get_width(platform::window_surface(kit.log_window)),
            2 * headless::log_window_width());
  // The repaint drew the same line twice as large, in finer steps than whole client pixels: a
  // picture stretched from 1:1 would consist of uniform 2 x 2 blocks.
  const int right_at_two = rightmost_dark_at_bottom(2, 2 * line);
  EXPECT_NEAR(right_at_two, 2 * right_at_one + 1, 3);
  int mixed_blocks = 0;
  const int bottom = headless::log_window_height() * 2;
  for (int y = bottom - 2 * line; y + 1 < bottom; y += 2)
    for (int x = 0; x + 1 < right_at_two + 2; x += 2) {
      const uint32_t first = headless::log_window_pixel(x, y);
      if (headless::log_window_pixel(x + 1, y) != first ||
          headless::log_window_pixel(x, y + 1) != first ||
          headless::log_window_pixel(x + 1, y + 1) != first)
        ++mixed_blocks;
    }
  EXPECT_GT(mixed_blocks, 200);

  // Lines written one by one (each scrolls the picture and draws at the bottom) end on exactly
  // the picture a repaint from the ring draws.
  for (int n = 1; n <= 30; ++n)
    kit_log("%d %s\n", n, std::string(static_cast<size_t>(n), '#').c_str());
  const std::vector<uint32_t> written = log_picture(2);
  platform::invalidate_window(kit.log_window);
  settle();
  EXPECT_EQ(log_picture(2), written);
}

TEST_F(DisplayScaleTest, TheCanvasAndWhatTheProgramSeesStayAsTheyAre) {
  kit_circle(VELDO_RED, 0, 0, 40);
  settle();
  std::vector<uint32_t> shown_at_one;
  for (int y = 0; y < 501; y += 7)
    for (int x = 0; x < 601; x += 7)
      shown_at_one.push_back(headless::graphics_window_pixel(x, y));

  headless::set_display_scale(3);
  kit_circle(VELDO_RED, 0, 0, 40);
  settle();
  const platform::Rect client = platform::client_rect(kit.graphics_window);
  EXPECT_EQ(client.right, 601);
  EXPECT_EQ(client.bottom, 501);
  EXPECT_EQ(cairo_image_surface_get_width(platform::window_surface(kit.graphics_window)), 601);
  std::vector<uint32_t> shown_at_three;
  for (int y = 0; y < 501; y += 7)
    for (int x = 0; x < 601; x += 7)
      shown_at_three.push_back(headless::graphics_window_pixel(x, y));
  EXPECT_EQ(shown_at_three, shown_at_one);

  headless::click(301, 249);
  EXPECT_EQ(await_event(), (Event{VELDO_MOUSE, 1, 1, 0}));
}

} // namespace
} // namespace veldo::testing
