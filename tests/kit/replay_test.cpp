// The replay driver with programs of the tests' own: the script's events come first, each of its
// ticks taking one tick period of virtual time, then exactly one quit with logging on, with no
// tick between and without the virtual clock moving, whatever the program does with the
// animation; --trace, --frames and the checks made before a run.
#include "src/kit_internal.h"
#include "veldo/headless.h"
#include "veldo/kit.h"
#include "veldo/replay.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Seen {
  int kind;
  int x;
  int y;
  char key;
  bool logging;     // drawing-call logging was on when the event came
  int64_t clock_ms; // the virtual clock when it came
};

// What the programs below saw; they are plain functions, as kit_replay_main() takes them.
std::vector<Seen> seen;
bool program_ran = false;

Seen take_event() {
  Seen event{};
  event.kind = kit_await_event(&event.x, &event.y, &event.key);
  event.logging = veldo::kit.logging_enabled;
  event.clock_ms = veldo::headless::clock_ms();
  seen.push_back(event);
  return event;
}

void open_like_a_game() {
  program_ran = true;
  kit_open(nullptr, nullptr, "", 1);
  kit_set_logging(0);
  kit_clear();
  kit_set_animation(VELDO_RUN);
  kit_set_tick_period(25);
}

// Draws a filled rectangle over the visible canvas after every event, in colour 1, 2, 3, ... by
// the event's number, and ends on the quit.
int drawing_program() {
  open_like_a_game();
  for (int number = 1;; ++number) {
    const int kind = take_event().kind;
    kit_rectangle(number % VELDO_COLOUR_COUNT, -300, -250, 300, 250, 0);
    if (kind == VELDO_QUIT)
      break;
  }
  kit_close();
  return 0;
}

// Sets the animation running again after every event, as a program may.
int animating_program() {
  open_like_a_game();
  while (take_event().kind != VELDO_QUIT)
    kit_set_animation(VELDO_RUN);
  kit_close();
  return 0;
}

// Asks for two more events after the quit before it ends.
int lingering_program() {
  open_like_a_game();
  while (take_event().kind != VELDO_QUIT) {
  }
  take_event();
  take_event();
  kit_close();
  return 0;
}

// Loads "picture.png" by its relative name and draws it over the canvas's top-left corner after
// every event.
int picture_program() {
  open_like_a_game();
  const int image = kit_load_image("picture.png");
  while (take_event().kind != VELDO_QUIT)
    kit_draw_image(image, -299, 249);
  kit_close();
  return 0;
}

// Beeps for 2 ms at each of its first three ticks.
int beeping_program() {
  open_like_a_game();
  int ticks = 0;
  for (int kind; (kind = take_event().kind) != VELDO_QUIT;)
    if (kind == VELDO_PERIODIC && ++ticks <= 3)
      kit_tone(1000, 2, 100);
  kit_close();
  return 0;
}

class ReplayDriverTest : public ::testing::Test {
protected:
  void SetUp() override {
    seen.clear();
    program_ran = false;
    directory_ = fs::temp_directory_path() /
                 ("veldo-replay-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string path(const std::string& name) const { return (directory_ / name).string(); }

  std::string write_script(const std::string& text) const {
    std::ofstream(path("test.scr")) << text;
    return path("test.scr");
  }

  static int replay(std::vector<std::string> arguments, int (*program)()) {
    arguments.insert(arguments.begin(), "replay");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    return kit_replay_main(static_cast<int>(arguments.size()), argv.data(), program);
  }

  std::string read(const std::string& name) const {
    std::ifstream in(path(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // 0xRRGGBB of a pixel of a saved PNG.
  uint32_t png_pixel(const std::string& name, int x, int y) const {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path(name).c_str());
    EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS) << name;
    uint32_t pixel = 0;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      const unsigned char* row = cairo_image_surface_get_data(surface) +
                                 static_cast<size_t>(y) * cairo_image_surface_get_stride(surface);
      pixel = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    cairo_surface_destroy(surface);
    return pixel;
  }

  // The picture's width and height.
  std::pair<int, int> png_size(const std::string& name) const {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path(name).c_str());
    const std::pair<int, int> size{cairo_image_surface_get_width(surface),
                                   cairo_image_surface_get_height(surface)};
    cairo_surface_destroy(surface);
    return size;
  }

  fs::path directory_;
};

uint32_t rgb_of(int colour) {
  const veldo::Colour& c = veldo::colour_table[colour];
  return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

TEST_F(ReplayDriverTest, TheScriptsEventsComeFirstEachTickTakingItsTimeThenOneQuitWithLoggingOn) {
  const std::string script = write_script("VELDO_KBD(97);\nVELDO_MOUSE(1, 2);\n"
                                          "VELDO_PERIODIC(2);\nVELDO_KBD(-23);\n");
  ASSERT_EQ(replay({script}, drawing_program), 0);

  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].kind, VELDO_KBD);
  EXPECT_EQ(seen[0].key, 'a');
  EXPECT_EQ(seen[1].kind, VELDO_MOUSE);
  EXPECT_EQ(seen[1].x, 1);
  EXPECT_EQ(seen[1].y, 2);
  EXPECT_EQ(seen[2].kind, VELDO_PERIODIC);
  EXPECT_EQ(seen[3].kind, VELDO_PERIODIC);
  EXPECT_EQ(seen[4].kind, VELDO_KBD);
  EXPECT_EQ(static_cast<unsigned char>(seen[4].key), 233);
  EXPECT_EQ(seen[5].kind, VELDO_QUIT);
  // The ticks come 25 ms apart, as the program's timer would have brought them; the other events
  // come at the time of the tick before them, and the quit at once.
  const int64_t clock_ms[] = {0, 0, 25, 50, 50, 50};
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].logging, i == 5) << "event " << i;
    EXPECT_EQ(seen[i].clock_ms, clock_ms[i]) << "event " << i;
  }
}

TEST_F(ReplayDriverTest, AProgramThatKeepsTheAnimationRunningGetsNoTickBeforeTheQuit) {
  const std::string script = write_script("VELDO_PERIODIC(1);\nVELDO_MOUSE(0, 0);\n");
  ASSERT_EQ(replay({script}, animating_program), 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].kind, VELDO_PERIODIC);
  EXPECT_EQ(seen[1].kind, VELDO_MOUSE);
  EXPECT_EQ(seen[2].kind, VELDO_QUIT);
  EXPECT_EQ(seen[0].clock_ms, 25);
  EXPECT_EQ(seen[2].clock_ms, 25);
}

TEST_F(ReplayDriverTest, AnUnreadableLineEndsTheScriptLikeItsEnd) {
  const std::string script = write_script("VELDO_MOUSE(3, 4);\nVELDO_NOTE(1);\nVELDO_KBD(98);\n");
  ASSERT_EQ(replay({"--log", path("out.log"), script}, drawing_program), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, VELDO_MOUSE);
  EXPECT_EQ(seen[1].kind, VELDO_QUIT);
  // No message for a line of no known kind: only the quit's drawing call is logged.
  EXPECT_EQ(read("out.log"), "red rectangle with bounding box (-300,250) to (300,-250), filled\n");
}

TEST_F(ReplayDriverTest, AProgramThatTakesEventsAfterTheQuitGetsMoreQuits) {
  const std::string script = write_script("VELDO_PERIODIC(1);\n");
  ASSERT_EQ(replay({script}, lingering_program), 0);
  ASSERT_EQ(seen.size(), 4u);
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].kind, VELDO_QUIT) << "event " << i;
}

TEST_F(ReplayDriverTest, TheLogHoldsTheEndOfTheScriptThenTheFinalFrame) {
  const std::string script = write_script("VELDO_MOUSE(0, 0);\nVELDO_PERIODIC(2);\n");
  ASSERT_EQ(replay({"--log", path("out.log"), script}, drawing_program), 0);
  EXPECT_EQ(read("out.log"), "EOF encountered in script file " + script +
                                 "\nblue rectangle with bounding box (-300,250) to (300,-250), "
                                 "filled\n");
}

TEST_F(ReplayDriverTest, TraceLogsEveryFrameFromTheFirstEvent) {
  const std::string script = write_script("VELDO_MOUSE(0, 0);\nVELDO_PERIODIC(1);\n");
  ASSERT_EQ(replay({"--trace", "--log", path("out.log"), script}, drawing_program), 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].logging);
  EXPECT_EQ(read("out.log"),
            "white rectangle with bounding box (-300,250) to (300,-250), filled\n"
            "red rectangle with bounding box (-300,250) to (300,-250), filled\n"
            "EOF encountered in script file " +
                script +
                "\n"
                "green rectangle with bounding box (-300,250) to (300,-250), filled\n");
}

TEST_F(ReplayDriverTest, EachFrameShowsWhatTheProgramDrewForItsEvent) {
  const std::string script = write_script("VELDO_PERIODIC(4);\n");
  ASSERT_EQ(
      replay({"--frames", path("frames"), "--png", path("final.png"), script}, drawing_program), 0);
  // Four ticks and the quit: five events, five frames, each in the colour of its event's number.
  for (int number = 1; number <= 5; ++number) {
    char name[64];
    std::snprintf(name, sizeof name, "frames/frame-%06d.png", number);
    ASSERT_TRUE(fs::exists(path(name))) << name;
    EXPECT_EQ(png_pixel(name, 300, 250), rgb_of(number)) << name;
  }
  EXPECT_FALSE(fs::exists(path("frames/frame-000006.png")));
  EXPECT_EQ(png_pixel("final.png", 300, 250), rgb_of(5));
  // The pictures are what the window shows, as a screenshot is.
  EXPECT_EQ(png_size("final.png"), std::make_pair(601, 501));
  EXPECT_EQ(png_size("frames/frame-000001.png"), std::make_pair(601, 501));

  // The whole canvas when asked for: below the visible area it keeps kit_clear()'s white and its
  // black frame.
  ASSERT_EQ(
      replay({"--whole-canvas", "--frames", path("whole"), "--png", path("whole.png"), script},
             drawing_program),
      0);
  for (const char* name : {"whole.png", "whole/frame-000005.png"}) {
    EXPECT_EQ(png_size(name), std::make_pair(601, 540)) << name;
    EXPECT_EQ(png_pixel(name, 300, 250), rgb_of(5)) << name;
    EXPECT_EQ(png_pixel(name, 300, 520), 0xFFFFFFu) << name;
    EXPECT_EQ(png_pixel(name, 300, 539), 0x000000u) << name;
  }
}

// The sound track runs over the replay's virtual time, each sound from the frame of its event's
// time: a tone starts with a silent sample, so each beep is first heard one frame after its tick.
TEST_F(ReplayDriverTest, TheSoundTrackHoldsEachSoundFromTheTimeOfItsEvent) {
  const std::string script = write_script("VELDO_PERIODIC(4);\n");
  ASSERT_EQ(replay({"--wav", path("out.wav"), script}, beeping_program), 0);
  std::ifstream in(path("out.wav"), std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(file.size(), 44u + 4 * (100 * 441 / 10)) << "four ticks of 25 ms";
  std::vector<int64_t> onsets;
  bool sounding = false;
  for (size_t frame = 0; 44 + 4 * frame < file.size(); ++frame) {
    const auto left = static_cast<int16_t>(static_cast<uint8_t>(file[44 + 4 * frame]) |
                                           static_cast<uint8_t>(file[45 + 4 * frame]) << 8);
    if (left != 0 && !sounding)
      onsets.push_back(static_cast<int64_t>(frame));
    sounding = left != 0;
  }
  EXPECT_EQ(onsets,
            (std::vector<int64_t>{25 * 441 / 10 + 1, 50 * 441 / 10 + 1, 75 * 441 / 10 + 1}));
}

// Counts its events, and ends on the quit; it draws nothing, so that millions of events are quick.
long long events_counted = 0;
int counting_program() {
  open_like_a_game();
  events_counted = 0;
  int kind;
  do {
    kind = kit_await_event(nullptr, nullptr, nullptr);
    ++events_counted;
  } while (kind != VELDO_QUIT);
  kit_close();
  return 0;
}

TEST_F(ReplayDriverTest, MaxEventsLetsThatManyOfTheScriptsEventsThroughAndNoMore) {
  // Five events, two of them from the middle of a periodic run.
  const std::string script =
      write_script("VELDO_KBD(97);\nVELDO_PERIODIC(3);\nVELDO_MOUSE(1, 2);\n");
  for (int limit = 1; limit <= 6; ++limit) {
    SCOPED_TRACE(testing::Message() << "--max-events " << limit);
    seen.clear();
    const int status = replay({"--max-events", std::to_string(limit), script}, drawing_program);
    const size_t replayed = static_cast<size_t>(std::min(limit, 5));
    EXPECT_EQ(status, limit < 5 ? 3 : 0);
    ASSERT_EQ(seen.size(), replayed + 1);
    EXPECT_EQ(seen.back().kind, VELDO_QUIT);
    EXPECT_TRUE(seen.back().logging);
    EXPECT_EQ(seen.back().clock_ms, seen[replayed - 1].clock_ms);
    EXPECT_EQ(seen[replayed - 1].clock_ms, 25 * std::min<int64_t>(replayed - 1, 3));
    EXPECT_EQ(seen[replayed - 1].kind, replayed == 5   ? VELDO_MOUSE
                                       : replayed == 1 ? VELDO_KBD
                                                       : VELDO_PERIODIC);
  }
}

// A hostile script's two billion ticks are cut at the default limit, well short of them.
TEST_F(ReplayDriverTest, TheDefaultLimitCutsAnEndlessScript) {
  const std::string script = write_script("VELDO_PERIODIC(2147483647);\n");
  EXPECT_EQ(replay({script}, counting_program), 3);
  EXPECT_EQ(events_counted, 4000000 + 1);
}

TEST_F(ReplayDriverTest, NothingRunsWhenTheScriptOrAnOutputFails) {
  EXPECT_EQ(replay({path("missing.scr")}, drawing_program), 1);
  const std::string script = write_script("VELDO_PERIODIC(1);\n");
  EXPECT_EQ(replay({"--png", path("no/such/dir/x.png"), script}, drawing_program), 1);
  EXPECT_EQ(replay({"--frames", script + "/frames", script}, drawing_program), 1);
  EXPECT_EQ(replay({"--every", "3", script}, drawing_program), 2);
  EXPECT_FALSE(program_ran);
}

// A replay finds a picture beside its script, as the recording found it beside VELDO.SCR, from
// any working directory; one it cannot find is named on stderr and the status says so.
TEST_F(ReplayDriverTest, PicturesAreFoundBesideTheScriptAndAMissingOneIsNamed) {
  const std::string script = write_script("VELDO_PERIODIC(1);\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(replay({"--png", path("missing.png"), script}, picture_program), 1);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("replay: cannot load the image picture.png: no such file (looked in "),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("replay: the replay needs the image files the program loads"),
            std::string::npos)
      << said;
  EXPECT_EQ(png_pixel("missing.png", 1, 1), 0xFFFFFFu);

  // A red picture, in the script's folder; the working directory is elsewhere.
  cairo_surface_t* red = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
  cairo_t* cr = cairo_create(red);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(red, path("picture.png").c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(red);
  ASSERT_NE(fs::current_path(), directory_);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(replay({"--png", path("found.png"), script}, picture_program), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(png_pixel("found.png", 1, 1), 0xFF0000u);
}

} // namespace
