// Random numbers: the generator is the SplitMix64 kit.h describes, every result is in its range,
// a bad range is corrected with its message, and a run recorded from its middle replays with the
// same numbers and the same pixels; a malformed generator line ends playback as a bad line does.
#include "script_fixture.h"

#include <veldo/replay.h>

#include <cairo.h>

#include <random>

namespace veldo::script_test {
namespace {

// The generator as kit.h writes it down: the state after k steps from `seed`, and one output.
uint64_t documented_output(uint64_t seed, uint64_t step) {
  uint64_t z = seed + step * 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

using RandomTest = ScriptTest;

TEST_F(RandomTest, TheGeneratorIsSplitMix64AsDocumented) {
  // SplitMix64's published first outputs from the seed 1234567, taken through a power-of-two
  // range, which needs no number drawn again.
  const uint64_t published[] = {6457827717110365317ULL, 3203168211198807973ULL,
                                9817491932198370423ULL, 4593380528125082431ULL,
                                16408922859458223821ULL};
  kit_seed(1234567);
  for (uint64_t number : published)
    EXPECT_EQ(kit_random(1 << 30), static_cast<int>(number & ((1u << 30) - 1)));

  // Any seed and range: the documented steps, drawing again below 2^64 mod n.
  std::mt19937 choose(7);
  for (int trial = 0; trial < 2000; ++trial) {
    const unsigned seed = static_cast<unsigned>(choose());
    const int n = trial % 3 == 0 ? static_cast<int>(choose() % 10 + 1)
                                 : static_cast<int>(choose() % INT_MAX + 1);
    kit_seed(seed);
    uint64_t step = 0;
    for (int draw = 0; draw < 5; ++draw) {
      const uint64_t range = static_cast<uint64_t>(n);
      uint64_t z = documented_output(seed, ++step);
      while (z < (0 - range) % range)
        z = documented_output(seed, ++step);
      const int drawn = kit_random(n);
      ASSERT_EQ(drawn, static_cast<int>(z % range)) << "seed " << seed << ", n " << n;
      ASSERT_GE(drawn, 0);
      ASSERT_LT(drawn, n);
    }
  }
}

TEST_F(RandomTest, ARangeBelowOneIsOneWithItsMessage) {
  kit_seed(5);
  EXPECT_EQ(kit_random(0), 0);
  EXPECT_EQ(kit_random(-7), 0);
  EXPECT_EQ(kit_random(INT_MIN), 0);
  EXPECT_EQ(log(),
            (std::vector<std::string>{"Range of 0 not possible, using range 1\n",
                                      "Range of -7 not possible, using range 1\n",
                                      "Range of -2147483648 not possible, using range 1\n"}));
  // Each still took its step, as kit_random(1) does.
  kit_seed(5);
  kit_random(1);
  kit_random(1);
  kit_random(1);
  const int after_ones = kit_random(1000);
  kit_seed(5);
  kit_random(0);
  kit_random(-7);
  kit_random(INT_MIN);
  EXPECT_EQ(kit_random(1000), after_ones);
}

TEST_F(RandomTest, WithoutASeedEveryRunDrawsOtherNumbers) {
  std::vector<int> first;
  for (int i = 0; i < 4; ++i)
    first.push_back(kit_random(INT_MAX));
  open_kit();
  std::vector<int> second;
  for (int i = 0; i < 4; ++i)
    second.push_back(kit_random(INT_MAX));
  EXPECT_NE(first, second);
}

TEST_F(RandomTest, AMalformedGeneratorLineEndsPlaybackAndIsUsedUp) {
  write_script("VELDO_MOUSE(1, 2);\nVELDO_SEED(5);\nVELDO_KBD(120);\n"
               "VELDO_SEED(18446744073709551616, 0);\nVELDO_MOUSE(3, 4);\n");
  EXPECT_EQ(play_back_all(), (std::vector<Event>{mouse(1, 2)}));
  EXPECT_EQ(play_back_all(), (std::vector<Event>{key('x')}));
  EXPECT_EQ(play_back_all(), (std::vector<Event>{mouse(3, 4)}));
  // The largest seed and step count a line can hold are taken.
  write_script("VELDO_SEED(18446744073709551615, 18446744073709551615);\nVELDO_KBD(97);\n");
  open_kit();
  EXPECT_EQ(play_back_all(), (std::vector<Event>{key('a')}));
  EXPECT_EQ(kit.random.seed, UINT64_MAX);
  EXPECT_EQ(kit.random.steps, UINT64_MAX);
}

// ---- A recorded run replays with the same numbers ---------------------------------------------

// A program whose every frame comes from random numbers: it draws three at its start, and for
// each event a count that depends on the event, then paints discs where those numbers say. On the
// quit it paints the last frame again without drawing more.
struct RandomProgram {
  std::vector<int> at_start;
  std::vector<std::vector<int>> per_event;

  void start() {
    kit_open(nullptr, nullptr, "", 1);
    kit_set_logging(0);
    kit_set_animation(VELDO_RUN);
    *this = RandomProgram();
    for (int i = 0; i < 3; ++i)
      at_start.push_back(kit_random(1000));
  }

  // Returns false on the quit.
  bool take(int kind, int x) {
    if (kind == VELDO_QUIT) {
      paint(per_event.empty() ? at_start : per_event.back());
      return false;
    }
    const int count = kind == VELDO_MOUSE ? 1 + (x & 3) : kind == VELDO_KBD ? 0 : 1;
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i)
      numbers.push_back(kit_random(24 * 600 * 500));
    per_event.push_back(numbers);
    paint(numbers);
    return true;
  }

  static void paint(const std::vector<int>& numbers) {
    kit_clear();
    for (int number : numbers)
      kit_circle(number % 24, number / 24 % 600 - 300, number / 24 / 600 - 250, 20);
  }
};

RandomProgram replayed;

int replayed_program() {
  replayed.start();
  for (;;) {
    int x, y;
    char key;
    const int kind = kit_await_event(&x, &y, &key);
    if (!replayed.take(kind, x))
      break;
  }
  kit_close();
  return 0;
}

std::vector<uint32_t> png_pixels(const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  std::vector<uint32_t> pixels;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(
          cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface));
      for (int x = 0; x < cairo_image_surface_get_width(surface); ++x)
        pixels.push_back(row[x] & 0xFFFFFF);
    }
  }
  cairo_surface_destroy(surface);
  return pixels;
}

std::vector<uint32_t> canvas_pixels() {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < CANVAS_HEIGHT; ++y)
    for (int x = 0; x < CANVAS_WIDTH; ++x)
      pixels.push_back(headless::canvas_pixel(x, y));
  return pixels;
}

// Runs started from the clock, recorded from the middle of the run (after numbers were drawn), and
// replayed by the replay driver: the replay draws the recorded numbers at every event, the numbers
// of the start too, and ends on the recorded picture.
TEST_F(RandomTest, ARunRecordedFromItsMiddleReplaysWithTheSameNumbersAndPixels) {
  for (unsigned trial = 1; trial <= 25; ++trial) {
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    open_kit();
    std::mt19937 choose(trial);
    RandomProgram live;
    live.start();
    const int before = static_cast<int>(choose() % 8);
    const int recorded = 1 + static_cast<int>(choose() % 30);
    size_t first_recorded = 0;
    for (int i = 0; i < before + recorded; ++i) {
      if (i == before) {
        headless::choose_menu(MENU_RECORD);
        first_recorded = live.per_event.size();
      }
      if (choose() % 3 == 0)
        click(static_cast<int>(choose() % 601) - 300, static_cast<int>(choose() % 501) - 250);
      else if (choose() % 3 == 0)
        type_key('k');
      const Event e = await_event();
      live.take(e.kind, e.x);
    }
    // Every input has been taken when the kit has nothing left to do but wait for a tick.
    auto idle = std::make_shared<bool>(false);
    headless::set_idle_handler([idle] { *idle = true; });
    while (!*idle) {
      const Event e = await_event();
      live.take(e.kind, e.x);
    }
    headless::set_idle_handler(nullptr);
    const std::vector<uint32_t> live_picture = canvas_pixels();
    headless::choose_menu(MENU_RECORD);
    await_live_event();
    kit_close();

    const std::string script = script_text();
    ASSERT_NE(script.find("VELDO_SEED("), std::string::npos) << script;
    std::string arguments[] = {"replay", "--whole-canvas", "--png", "final.png", "VELDO.SCR"};
    char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(),
                    arguments[3].data(), arguments[4].data(), nullptr};
    ASSERT_EQ(kit_replay_main(5, argv, replayed_program), 0);
    EXPECT_EQ(replayed.at_start, live.at_start);
    const std::vector<std::vector<int>> expected(live.per_event.begin() + first_recorded,
                                                 live.per_event.end());
    ASSERT_EQ(replayed.per_event, expected) << script;
    EXPECT_TRUE(png_pixels("final.png") == live_picture);
  }
}

// The lines a program that draws numbers records: its generator's state before the first event
// after each change, ending a run of ticks there; none while it draws nothing.
TEST_F(RandomTest, TheGeneratorsStateIsRecordedBeforeTheFirstEventAfterAChange) {
  kit_seed(42);
  kit_set_animation(VELDO_RUN);
  headless::choose_menu(MENU_RECORD);
  await_event(); // a tick, after the seed
  await_event();
  kit_random(6);
  kit_random(6);
  await_event(); // the state has moved on two steps
  await_event();
  await_event();
  click(5, 6);
  await_event();
  kit_seed(7);
  await_event();
  headless::choose_menu(MENU_RECORD);
  await_live_event();
  EXPECT_EQ(script_text(), "VELDO_SEED(42, 0);\nVELDO_PERIODIC(2);\nVELDO_SEED(42, 2);\n"
                           "VELDO_PERIODIC(3);\nVELDO_MOUSE(5, 6);\nVELDO_SEED(7, 0);\n"
                           "VELDO_PERIODIC(1);\n");
}

} // namespace
} // namespace veldo::script_test
