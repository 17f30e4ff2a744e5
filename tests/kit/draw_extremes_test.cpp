// Drawing with values at the ends of their range: coordinates anywhere in 32 bits, radii and widths
// up to INT_MAX, INT_MIN arguments, texts longer than every buffer, and missing texts. Each case
// must give its messages, draw the part that falls on the canvas, and leave memory alone (the
// sanitizer build runs this file too).
#include "kit_test_support.h"

#ifndef _WIN32
#include <glib.h>
#endif

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace veldo::testing {
namespace {

// Whether a text is whole UTF-8, by GLib's check where GLib is there. The Windows build has no
// GLib: there every lead byte must be followed by the continuation bytes it announces.
bool whole_utf8(const std::string& text) {
#ifndef _WIN32
  // g_utf8_validate with length -1 reads up to the first NUL, so a NUL inside the string ends the
  // check there and counts as valid.
  return g_utf8_validate(text.c_str(), -1, nullptr);
#else
  // Walks one character at a time. For "é" (C3 A9) the lead 0xC3 announces one more byte, A9 has
  // the continuation pattern 10xxxxxx, and i moves from 0 to 2.
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A lone continuation byte (0x80 to 0xBF) or an overlong lead (0xC0, 0xC1) gets 4, which the
    // next test turns into a refusal.
    const size_t more = lead < 0x80    ? 0
                        : lead >= 0xF0 ? 3
                        : lead >= 0xE0 ? 2
                        : lead >= 0xC2 ? 1
                                       : 4;
    // A character whose announced bytes would run past the end of the text makes the whole text
    // invalid.
    if (more > 3 || i + more >= text.size())
      return false;
    for (size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
        return false;
    i += more + 1;
  }
  return true;
#endif
}

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t RED = 0xFF0000;
constexpr int ALL_PIXELS = CANVAS_WIDTH * CANVAS_HEIGHT;

// Kit point (x, y) is canvas column origin_x + x and row origin_y - y, so a larger y is higher on
// the canvas.
uint32_t at(int x, int y) {
  return headless::canvas_pixel(kit.origin_x + x, kit.origin_y - y);
}

// Scans every canvas pixel and adds each match as 0 or 1.
int count(uint32_t rgb) {
  int found = 0;
  for (int y = 0; y < CANVAS_HEIGHT; ++y)
    for (int x = 0; x < CANVAS_WIDTH; ++x)
      found += headless::canvas_pixel(x, y) == rgb;
  return found;
}

// After kit_clear() only the frame is black and nothing is red. Canvas points x = -300 and 300 are
// the frame's columns, so the checks below look just inside them.
bool untouched() {
  // The frame is two rows of CANVAS_WIDTH and two columns of CANVAS_HEIGHT; its four corners are
  // in both, hence the minus 4.
  return count(RED) == 0 && count(BLACK) == 2 * CANVAS_WIDTH + 2 * CANVAS_HEIGHT - 4;
}

// Each case runs on a fresh canvas and an emptied log. `log` must match the lines written exactly,
// and `check` may be empty.
struct Case {
  const char* name;
  std::function<void()> draw;
  std::vector<std::string> log; // every line written, in order
  std::function<void()> check;  // what the canvas shows afterwards
};

// The line logged when a width is refused and replaced, as in the INT_MIN cases, which fall back
// to INT_MAX.
std::string width_message(int given, int used) {
  return "Width of " + std::to_string(given) + " not possible, using width " +
         std::to_string(used) + "\n";
}

// The extremes as decimal text, for building the expected log lines.
const std::string MIN = std::to_string(INT_MIN);
const std::string MAX = std::to_string(INT_MAX);

std::vector<Case> shape_cases() {
  return {
      {"disc of radius INT_MIN covers everything",
       [] { kit_circle(2, 0, 0, INT_MIN); },
       {"Radius of " + MIN + " not possible, using radius " + MAX + "\n",
        "red circle at (0,0), radius " + MAX + "\n"},
       [] { EXPECT_EQ(count(RED), ALL_PIXELS); }},
      {"disc centred at INT_MIN reaches x = -1",
       [] { kit_circle(2, INT_MIN, 0, INT_MAX); },
       {"red circle at (" + MIN + ",0), radius " + MAX + "\n"},
       [] {
         // Its edge is straight to well below a pixel over the canvas's height.
         EXPECT_EQ(count(RED), kit.origin_x * CANVAS_HEIGHT);
         // Centre INT_MIN plus radius INT_MAX puts the right edge at x = -1, so kit column -1 is
         // red and column 0 is not. The count above therefore covers exactly the origin_x columns
         // left of x = 0.
         EXPECT_EQ(at(-1, 0), RED);
         EXPECT_EQ(at(0, 0), WHITE);
         EXPECT_EQ(at(-1, 250), RED);
         EXPECT_EQ(at(0, -280), WHITE);
       }},
      {"disc far away in a corner",
       [] { kit_circle(2, INT_MAX, INT_MAX, INT_MAX); },
       {"red circle at (" + MAX + "," + MAX + "), radius " + MAX + "\n"},
       [] { EXPECT_TRUE(untouched()); }},
      {"rectangle over the whole range, filled",
       [] { kit_rectangle(2, INT_MAX, INT_MIN, INT_MIN, INT_MAX, 0); },
       {"red rectangle with bounding box (" + MIN + "," + MAX + ") to (" + MAX + "," + MIN +
        "), filled\n"},
       [] { EXPECT_EQ(count(RED), ALL_PIXELS); }},
      {"rectangle over the whole range, outlined",
       [] { kit_rectangle(2, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1); },
       {"red rectangle with bounding box (" + MIN + "," + MAX + ") to (" + MAX + "," + MIN +
        ") with line width 1\n"},
       [] { EXPECT_TRUE(untouched()); }},
      {"rectangle with a width of INT_MIN",
       [] { kit_rectangle(2, -10, -10, 10, 10, INT_MIN); },
       {width_message(INT_MIN, INT_MAX),
        "red rectangle with bounding box (-10,10) to (10,-10) with line width " + MAX + "\n"},
       [] { EXPECT_EQ(count(RED), ALL_PIXELS); }},
      {"rectangle crossing the canvas from far left",
       [] { kit_rectangle(2, INT_MIN, -20, 10, 20, 3); },
       {"red rectangle with bounding box (" + MIN + ",20) to (10,-20) with line width 3\n"},
       [] {
         // The right side at x = 10 is 3 wide, so columns 9 to 11 are red and 8 and 12 are white.
         // The top side at y = 20 lies inside the canvas, while the left side lies far off it.
         EXPECT_EQ(at(9, 0), RED);
         EXPECT_EQ(at(11, 0), RED);
         EXPECT_EQ(at(12, 0), WHITE);
         EXPECT_EQ(at(8, 0), WHITE);
         EXPECT_EQ(at(-299, 20), RED);
         EXPECT_EQ(at(-299, 22), WHITE);
         EXPECT_EQ(at(-299, 0), WHITE);
       }},
      {"oval over the whole range, filled",
       [] { kit_oval(2, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0); },
       {"red oval with bounding box (" + MIN + "," + MAX + ") to (" + MAX + "," + MIN +
        "), filled\n"},
       [] { EXPECT_EQ(count(RED), ALL_PIXELS); }},
      {"oval over the whole range, outlined",
       [] { kit_oval(2, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 3); },
       {"red oval with bounding box (" + MIN + "," + MAX + ") to (" + MAX + "," + MIN +
        "), line width 3\n"},
       [] { EXPECT_TRUE(untouched()); }},
      {"flat oval across the whole range",
       [] { kit_oval(2, INT_MIN, -5, INT_MAX, 5, 1); },
       {"red oval with bounding box (" + MIN + ",5) to (" + MAX + ",-5), line width 1\n"},
       [] {
         // Over the canvas its outline is two straight rows.
         EXPECT_EQ(count(RED), 2 * CANVAS_WIDTH);
         // Over the canvas the outline is the rows y = 5 and y = -5, while the oval's inside stays
         // white.
         for (int x : {-299, 0, 299}) {
           EXPECT_EQ(at(x, 5), RED) << x;
           EXPECT_EQ(at(x, -5), RED) << x;
           EXPECT_EQ(at(x, 0), WHITE) << x;
         }
       }},
      {"oval with a pen of INT_MIN",
       [] { kit_oval(70, -3, -3, 3, 3, INT_MIN); },
       {width_message(INT_MIN, INT_MAX), "Illegal color 70; using RED.\n",
        "red oval with bounding box (-3,3) to (3,-3), line width " + MAX + "\n"},
       [] { EXPECT_EQ(count(RED), ALL_PIXELS); }},
      {"line along the whole x range",
       [] { kit_line(2, INT_MIN, 0, INT_MAX, 0, 0); },
       {"red line from (" + MIN + ",0) to (" + MAX + ",0), width 0\n"},
       [] {
         // A width-0 line still marks one pixel per column, CANVAS_WIDTH in all, including both
         // frame columns, which turn from black to red.
         EXPECT_EQ(count(RED), CANVAS_WIDTH);
         EXPECT_EQ(at(-300, 0), RED);
         EXPECT_EQ(at(300, 0), RED);
       }},
      {"diagonal line across the whole range",
       [] { kit_line(2, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1); },
       {"red line from (" + MIN + "," + MIN + ") to (" + MAX + "," + MAX + "), width 1\n"},
       [] {
         // Samples every 40 points along the diagonal. The neighbours just above and just to the
         // right stay white, so the line is one pixel thick.
         for (int k = -240; k <= 240; k += 40) {
           EXPECT_EQ(at(k, k), RED) << k;
           EXPECT_EQ(at(k, k + 1), WHITE) << k;
           EXPECT_EQ(at(k + 1, k), WHITE) << k;
         }
       }},
      {"line with a width of INT_MIN",
       [] { kit_line(2, 0, 0, 1, 0, INT_MIN); },
       {width_message(INT_MIN, INT_MAX), "red line from (0,0) to (1,0), width " + MAX + "\n"},
       [] {
         // A band INT_MAX wide across a segment one pixel long.
         EXPECT_EQ(at(0, 0), RED);
         // The band reaches far up column 0, yet column 1, one step past the segment's end, stays
         // white.
         EXPECT_EQ(at(0, 250), RED);
         EXPECT_EQ(at(1, 0), WHITE);
       }},
      {"triangle over the whole range, filled",
       [] { kit_triangle(2, INT_MIN, INT_MIN, INT_MAX, INT_MIN, 0, INT_MAX, 0); },
       {"red triangle at (" + MIN + "," + MIN + "), (" + MAX + "," + MIN + "), (0," + MAX + ")\n"},
       [] { EXPECT_EQ(count(RED), ALL_PIXELS); }},
      {"triangle over the whole range, outlined",
       [] { kit_triangle(2, INT_MIN, INT_MIN, INT_MAX, INT_MIN, 0, INT_MAX, 3); },
       {"red triangle at (" + MIN + "," + MIN + "), (" + MAX + "," + MIN + "), (0," + MAX + ")\n"},
       [] { EXPECT_TRUE(untouched()); }},
      {"thin triangle across the whole range",
       [] { kit_triangle(2, INT_MIN, 0, INT_MAX, 0, 0, 10, 1); },
       {"red triangle at (" + MIN + ",0), (" + MAX + ",0), (0,10)\n"},
       [] {
         // Across the canvas both long sides run almost flat, at rows 0 and 10. Row 5 between them
         // and row 11 above stay white, since the outline is 1 wide and unfilled.
         for (int x : {-299, -1, 0, 1, 299}) {
           EXPECT_EQ(at(x, 0), RED) << x;
           EXPECT_EQ(at(x, 10), RED) << x;
           EXPECT_EQ(at(x, 5), WHITE) << x;
           EXPECT_EQ(at(x, 11), WHITE) << x;
         }
       }},
      {"triangle with a width of INT_MIN",
       [] { kit_triangle(2, 0, 0, 5, 0, 0, 5, INT_MIN); },
       {width_message(INT_MIN, INT_MAX), "red triangle at (0,0), (5,0), (0,5)\n"},
       [] { EXPECT_EQ(count(RED), ALL_PIXELS); }},
  };
}

class ExtremesTest : public KitTest {
protected:
  // SCOPED_TRACE names the failing case. Clearing the canvas and the log before each draw keeps
  // one case's pixels and lines out of the next one's checks.
  void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      kit_clear();
      headless::clear_log_lines();
      c.draw();
      EXPECT_EQ(headless::log_lines(), c.log);
      if (c.check)
        c.check();
    }
  }
};

TEST_F(ExtremesTest, ShapesDrawTheirVisiblePart) {
  run(shape_cases());
}

TEST_F(ExtremesTest, TextsAnywhereAndOfAnyLength) {
  // 100000 characters, longer than any log or format buffer. The accented text is 2000 two-byte
  // characters (4000 bytes), and many_lines is 100000 newlines before "end".
  const std::string long_text(100000, 'W');
  std::string accented;
  for (int i = 0; i < 2000; ++i)
    accented += "\xc3\xa9"; // é
  std::string many_lines(100000, '\n');
  many_lines += "end";

  std::vector<Case> cases = {
      {"text anchored at the corners of the range",
       [] {
         // None of the four anchors is on the canvas, yet each call still writes its log line.
         kit_text(2, INT_MIN, INT_MIN, 127, "corner");
         kit_text(2, INT_MAX, INT_MAX, 127, "corner");
         kit_text(2, INT_MIN, INT_MAX, 127, "corner");
         kit_text(2, INT_MAX, INT_MIN, 127, "corner");
       },
       {"red text at (" + MIN + "," + MIN + "), \"corner\"\n",
        "red text at (" + MAX + "," + MAX + "), \"corner\"\n",
        "red text at (" + MIN + "," + MAX + "), \"corner\"\n",
        "red text at (" + MAX + "," + MIN + "), \"corner\"\n"},
       [] { EXPECT_TRUE(untouched()); }},
      {"text of size INT_MIN",
       [] { kit_text(2, -250, 0, INT_MIN, "x"); },
       {"ptsize of " + MIN + " not possible, using ptsize " + MAX + "\n",
        "ptsize of " + MAX + " not possible, using ptsize 127\n", "red text at (-250,0), \"x\"\n"},
       [] { EXPECT_GT(count(RED), 0); }},
      {"missing text",
       [] { kit_text(1, 0, 0, 12, nullptr); },
       {"white text at (0,0), \"\"\n"},
       [] { EXPECT_TRUE(untouched()); }},
      {"missing format",
       [] {
         // kit_printf with a null format returns 0 and logs an empty text.
         const char* no_format = nullptr;
         EXPECT_EQ(kit_printf(2, 0, 0, 12, no_format), 0);
       },
       {"red text at (0,0), \"\"\n"},
       [] { EXPECT_TRUE(untouched()); }},
      {"text of a hundred thousand lines",
       [&many_lines] {
         // With logging off the case expects no lines; the check then finds no red on the canvas.
         kit_set_logging(0);
         kit_text(2, -300, 250, 12, many_lines.c_str());
         kit_set_logging(1);
       },
       {},
       [] { EXPECT_EQ(count(RED), 0); }},
  };
  run(cases);

  // A text longer than a log line is cut in its description, which keeps its closing quote.
  kit_clear();
  headless::clear_log_lines();
  kit_text(2, -300, 0, 127, long_text.c_str());
  ASSERT_EQ(headless::log_lines().size(), 1u);
  const std::string& line = headless::log_lines()[0];
  // The description is cut to LOG_FORMAT_BUFFER - 1 characters, yet it still begins with the
  // call's description and ends in W, the quote and the newline.
  EXPECT_EQ(line.size(), static_cast<size_t>(LOG_FORMAT_BUFFER - 1));
  EXPECT_EQ(line.substr(0, 25), "red text at (-300,0), \"WW");
  EXPECT_EQ(line.substr(line.size() - 3), "W\"\n");
  // Only the description is cut; the text itself is drawn across the canvas.
  EXPECT_GT(count(RED), 1000);

  // ... and never in the middle of a character.
  headless::clear_log_lines();
  // A cut after an odd number of bytes would leave a lone lead byte 0xC3, which whole_utf8
  // rejects.
  kit_text(2, 0, 0, 12, accented.c_str());
  ASSERT_EQ(headless::log_lines().size(), 1u);
  EXPECT_TRUE(whole_utf8(headless::log_lines()[0]));
  EXPECT_LE(headless::log_lines()[0].size(), static_cast<size_t>(LOG_FORMAT_BUFFER - 1));

  // Formatted output beyond 1023 characters is cut; the result counts what was kept.
  headless::clear_log_lines();
  // With logging off no line is written, and both calls return the kept length, LOG_FORMAT_BUFFER
  // - 1. The "end" past the cut is not counted.
  kit_set_logging(0);
  EXPECT_EQ(kit_printf(2, 0, 0, 12, "%s", long_text.c_str()), LOG_FORMAT_BUFFER - 1);
  EXPECT_EQ(kit_printf(2, 0, 0, 12, "%s%s", long_text.c_str(), "end"), LOG_FORMAT_BUFFER - 1);
  EXPECT_TRUE(headless::log_lines().empty());
}

} // namespace
} // namespace veldo::testing
