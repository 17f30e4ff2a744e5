// Sound on the headless platform: the sound track it renders as the virtual clock moves is checked
// against a model of the mixing rules written here (voices, volumes, the voice that gives way,
// tones, stops and frees), sample for sample, for random programs; then the calls' corrections,
// messages and log lines, the sound numbers, and what kit_close() and a call before kit_open() do.
#include "kit_test_support.h"
#include "wav_files.h"

#include "platform/system.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace veldo::testing {
namespace {

namespace fs = std::filesystem;

// Frames run at 44,100 a second, so a time of ms milliseconds is frame ms * 441 / 10, truncated:
// 1234 ms is frame 54419.
constexpr int RATE = 44100;

// Every frame the headless platform renders is appended to track_, in order from frame 0. The
// sound files are written into a directory named by process id.
class SoundTest : public KitTest {
protected:
  void SetUp() override {
    KitTest::SetUp();
    // The directory is named by process id, so test processes running at once write to different
    // directories. remove_all clears one left by an earlier process with the same id.
    directory_ = fs::temp_directory_path() / ("veldo-sound-" + std::to_string(::getpid()));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    // count is in stereo frames, so 2 * count interleaved samples are appended, left before right.
    headless::set_sound_listener([this](const int16_t* frames, int count) {
      track_.insert(track_.end(), frames, frames + 2 * count);
    });
    // With logging off, log_lines() holds only the lines the kit writes regardless of logging,
    // such as corrections and mistakes.
    kit_set_logging(0);
    headless::clear_log_lines();
  }
  void TearDown() override {
    fs::remove_all(directory_);
    KitTest::TearDown();
  }

  // Loads a sound made of these samples (left, right, left, ...).
  int load(const std::vector<int16_t>& samples) {
    // files_ gives each file a new name, so no load reads a file written earlier in the same test.
    const std::string path = (directory_ / ("s" + std::to_string(files_++) + ".wav")).string();
    write_wav(path, samples);
    return kit_load_sound(path.c_str());
  }

  // Moves the virtual clock to `ms` from its start.
  static void clock_to(int64_t ms) {
    // advance_clock takes a step relative to clock_ms(), so the absolute target is turned into
    // that difference.
    headless::advance_clock(static_cast<int>(ms - headless::clock_ms()));
  }

  fs::path directory_;
  int files_ = 0;
  std::vector<int16_t> track_;
};

// ---- The model --------------------------------------------------------------------------------

// A tone's sample, as kit.h describes it: a square wave of amplitude 8192 (+ in even half periods,
// counted from the start), scaled down linearly within 5 ms (220 frames) of either end.
int model_tone(int frequency, int64_t i, int64_t frames) {
  // This is the distance to the nearer end, capped at 220 frames. Frame 55 of a 4410-frame tone
  // gives 55, so the magnitude is 8192 * 55 / 220 = 2048. Frame 4400 gives 10, so the magnitude is
  // 81920 / 220 = 372.
  const int64_t near_end = std::min({i, frames - i, int64_t{220}});
  const int64_t magnitude = 8192 * near_end / 220;
  // 2 * frequency * i / RATE counts the half periods that have passed. For 441 Hz at frame 50 that
  // is 44100 / 44100 = 1, which is odd, so the sample is negative.
  const bool even_half = (2 * int64_t{frequency} * i / RATE) % 2 == 0;
  return static_cast<int>(even_half ? magnitude : -magnitude);
}

using Samples = std::shared_ptr<const std::vector<int16_t>>;

// Each ModelVoice is one playing of a sound or a tone, measured in track frames from the start of
// the program.
struct ModelVoice {
  Samples samples; // null for a tone
  int sound = 0;
  int frequency = 0;
  int volume = 0;
  int64_t start = 0;
  // start() sets end to start + length. A stop, a free or giving way to a new voice can bring it
  // earlier.
  int64_t end = 0; // the first frame it no longer sounds in
  int64_t length = 0;
};

struct Model {
  // Because voices are kept in start order, the first voice in sounding_at() is the oldest voice
  // still sounding.
  std::vector<ModelVoice> voices; // in the order they started

  // The pointers point into voices. They stay valid only until voices grows, which is why start()
  // uses them before push_back.
  std::vector<ModelVoice*> sounding_at(int64_t frame) {
    std::vector<ModelVoice*> sounding;
    for (ModelVoice& voice : voices)
      if (voice.start <= frame && frame < voice.end)
        sounding.push_back(&voice);
    return sounding;
  }

  void start(ModelVoice voice) {
    // An empty sound or a zero-length tone takes no voice, so it never makes another voice give
    // way.
    if (voice.length <= 0)
      return;
    // When the new voice arrives and VELDO_VOICES are already sounding, the oldest one ends at
    // that frame. With it gone the count is back at the limit, so only one voice gives way.
    std::vector<ModelVoice*> sounding = sounding_at(voice.start);
    // Sixteen voices sound already: the one that started first gives way.
    if (sounding.size() >= VELDO_VOICES)
      sounding.front()->end = voice.start;
    voice.end = voice.start + voice.length;
    voices.push_back(voice);
  }

  void stop(int64_t frame, int sound) {
    // Sound 0 ends every voice, tones included. Any other number ends only sample voices with that
    // number, never tones, even though tones also carry sound 0.
    for (ModelVoice* voice : sounding_at(frame))
      if (sound == 0 || (voice->samples != nullptr && voice->sound == sound))
        voice->end = frame;
  }

  std::vector<int16_t> track(int64_t frames) const {
    // The sums are 64-bit and are scaled once, after all voices are added. Two voices of sample 3
    // at volume 50 give 300 / 100 = 3, not (150 / 100) * 2 = 2.
    std::vector<int64_t> sums(static_cast<size_t>(2 * frames), 0);
    // A voice that would still sound past the track's end adds only the frames inside the track.
    for (const ModelVoice& voice : voices)
      for (int64_t t = voice.start; t < std::min(voice.end, frames); ++t)
        for (int channel = 0; channel < 2; ++channel) {
          const int64_t i = t - voice.start;
          // Sample voices read their stored interleaved samples. Tone voices read the model wave,
          // which is the same on both channels.
          const int sample = voice.samples != nullptr
                                 ? (*voice.samples)[2 * i + channel]
                                 : model_tone(voice.frequency, i, voice.length);
          sums[2 * t + channel] += int64_t{sample} * voice.volume;
        }
    std::vector<int16_t> out;
    // Clipping comes after the division. Two voices of 32767 at volume 100 sum to 6553400, which
    // is 65534 after dividing by 100 and becomes 32767.
    for (int64_t sum : sums)
      out.push_back(static_cast<int16_t>(std::clamp<int64_t>(sum / 100, -32768, 32767)));
    return out;
  }
};

// frames is in stereo frames, so 2 * frames samples are drawn, covering the whole int16 range
// including both extremes.
Samples random_samples(std::mt19937& random, int frames) {
  std::uniform_int_distribution<int> sample(-32768, 32767);
  auto samples = std::make_shared<std::vector<int16_t>>(static_cast<size_t>(2 * frames));
  for (int16_t& value : *samples)
    value = static_cast<int16_t>(sample(random));
  return samples;
}

// Random programs: sounds of random lengths and samples (the extremes included, so that sums
// clip), started at random times and volumes, often more than sixteen at once, with tones, stops
// and sounds freed and loaded again. The track is the model's, frame for frame.
TEST_F(SoundTest, TheTrackIsTheMixOfTheVoicesAsTheyWerePlayedForRandomPrograms) {
  // Each seed runs on a freshly reset and opened platform, so its sounds are numbered from 1 and
  // its clock starts at 0.
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    headless::reset();
    ASSERT_EQ(kit_open(nullptr, nullptr, "", 1), 1);
    kit_set_logging(0);
    track_.clear();
    // track_ is emptied and the listener is set again after the reset, so this seed's track begins
    // at its own frame 0.
    headless::set_sound_listener([this](const int16_t* frames, int count) {
      track_.insert(track_.end(), frames, frames + 2 * count);
    });

    std::mt19937 random(seed);
    auto chance = [&random](int percent) {
      return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    auto between = [&random](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Sound n's samples, as the model knows them.
    std::vector<Samples> sounds(9);
    for (int n = 1; n <= 8; ++n) {
      // 30% of sounds last 5000 to 30000 frames. The rest last at most 3000 frames, and a length
      // of 0 gives an empty sound the model never starts.
      sounds[n] = random_samples(random, chance(30) ? between(5000, 30000) : between(0, 3000));
      // New sounds take the lowest free number, so loading in order gives sounds 1 to 8.
      ASSERT_EQ(load(*sounds[n]), n);
    }

    Model model;
    int64_t ms = 0;
    for (int step = 0; step < 400; ++step) {
      // Three steps in ten leave the clock where it is, so several calls fall on the same frame.
      ms += chance(30) ? 0 : between(1, 25);
      clock_to(ms);
      // For example, 25 ms gives 11025 / 10 = 1102 frames.
      const int64_t frame = ms * 441 / 10;
      const int what = between(0, 99);
      if (what < 65) {
        const int n = between(1, 8);
        const int volume = between(0, 100);
        ASSERT_EQ(kit_play_sound(n, volume), 1);
        model.start(
            {sounds[n], n, 0, volume, frame, 0, static_cast<int64_t>(sounds[n]->size() / 2)});
      } else if (what < 88) {
        // Half of the tones reach 20000 Hz, where a half period is only about 1.1 frames.
        const int frequency = chance(50) ? between(20, 2000) : between(20, 20000);
        const int milliseconds = between(0, 300);
        const int volume = between(0, 100);
        ASSERT_EQ(kit_tone(frequency, milliseconds, volume), 1);
        // A duration of 0 ms gives length 0, which start() drops.
        model.start({nullptr, 0, frequency, volume, frame, 0, int64_t{milliseconds} * 441 / 10});
      } else if (what < 92) {
        ASSERT_EQ(kit_stop_sounds(), 1);
        model.stop(frame, 0);
      } else {
        // A freed sound stops; a sound loaded then takes its number.
        const int n = between(1, 8);
        // The freed sound's sample voices end at this frame. Loading right away takes number n
        // back, because n is then the lowest free number.
        ASSERT_EQ(kit_free_sound(n), 1);
        model.stop(frame, n);
        sounds[n] = random_samples(random, between(0, 4000));
        ASSERT_EQ(load(*sounds[n]), n);
      }
    }
    // The longest sound is 30000 frames, under 0.7 s, and the longest tone is 300 ms. One extra
    // second therefore lets every voice play out.
    clock_to(ms + 1000);

    // The model is rendered for exactly as many frames as the platform produced.
    const std::vector<int16_t> expected = model.track(static_cast<int64_t>(track_.size() / 2));
    ASSERT_EQ(track_.size(), expected.size());
    const auto [mismatch, _] = std::mismatch(track_.begin(), track_.end(), expected.begin());
    ASSERT_TRUE(mismatch == track_.end())
        << "the track differs first at frame " << (mismatch - track_.begin()) / 2 << ": "
        << *mismatch << " where the model has " << expected[mismatch - track_.begin()];
    // More than a quarter of the samples must be nonzero, so a track that stays silent does not
    // pass just because the model is silent too.
    EXPECT_GT(std::count_if(track_.begin(), track_.end(), [](int16_t v) { return v != 0; }),
              static_cast<long>(track_.size() / 4))
        << "the random program should be heard most of the time";
    kit_close();
  }
}

TEST_F(SoundTest, ASoundStartsAtTheFrameOfTheClockTimeOfItsCallAndPlaysAsLoaded) {
  const std::vector<int16_t> samples = {1000, -1000, 2000, -2000, 3000, -3000};
  const int sound = load(samples);
  clock_to(1234);
  ASSERT_EQ(kit_play_sound(sound, 100), 1);
  clock_to(1300);
  // 1234 ms is frame 54419, which is sample 108838. At volume 100 the sound's three frames appear
  // unchanged from that point, and silence comes before it.
  const size_t first = 2 * (1234 * 441 / 10);
  ASSERT_GT(track_.size(), first + samples.size());
  EXPECT_TRUE(std::all_of(track_.begin(), track_.begin() + static_cast<long>(first),
                          [](int16_t v) { return v == 0; }));
  EXPECT_EQ(std::vector<int16_t>(track_.begin() + static_cast<long>(first),
                                 track_.begin() + static_cast<long>(first + samples.size())),
            samples);
}

// Out-of-range values are corrected and still return 1, while missing sound numbers return 0.
// Duration -50 is used as 50, and INT_MIN, which has no positive int, becomes the ceiling of
// 10000.
TEST_F(SoundTest, CorrectionsAndMistakesAreToldWhetherOrNotLoggingIsOn) {
  const int sound = load({100, 100});
  EXPECT_EQ(kit_play_sound(sound, -5), 1);
  EXPECT_EQ(kit_play_sound(sound, 150), 1);
  EXPECT_EQ(kit_tone(5, 100, 50), 1);
  EXPECT_EQ(kit_tone(30000, 100, 50), 1);
  EXPECT_EQ(kit_tone(440, -50, 50), 1);
  EXPECT_EQ(kit_tone(440, 20000, 50), 1);
  EXPECT_EQ(kit_tone(440, INT_MIN, 50), 1);
  EXPECT_EQ(kit_play_sound(7, 50), 0);
  EXPECT_EQ(kit_play_sound(0, 50), 0);
  EXPECT_EQ(kit_free_sound(7), 0);
  // An empty name and a null name are reported with the same line, quoted as "".
  EXPECT_EQ(kit_load_sound(""), 0);
  EXPECT_EQ(kit_load_sound(nullptr), 0);
  const std::vector<std::string> expected = {
      "Volume of -5 not possible, using volume 0\n",
      "Volume of 150 not possible, using volume 100\n",
      "Frequency of 5 not possible, using frequency 20\n",
      "Frequency of 30000 not possible, using frequency 20000\n",
      "Duration of -50 not possible, using duration 50\n",
      "Duration of 20000 not possible, using duration 10000\n",
      "Duration of -2147483648 not possible, using duration 10000\n",
      "No sound 7; nothing played\n",
      "No sound 0; nothing played\n",
      "No sound 7 to free\n",
      "Cannot load the sound \"\": no file name\n",
      "Cannot load the sound \"\": no file name\n",
  };
  // These lines come while logging is off, since SetUp turned it off.
  EXPECT_EQ(headless::log_lines(), expected);
}

TEST_F(SoundTest, WithLoggingOnEveryCallDescribesItself) {
  const std::string path = (directory_ / "beep.wav").string();
  // 4410 frames at 44,100 Hz is the 100 ms that the load line reports.
  write_wav(path, std::vector<int16_t>(2 * 4410, 7)); // 100 ms
  kit_set_logging(1);
  headless::clear_log_lines();
  const int sound = kit_load_sound(path.c_str());
  kit_play_sound(sound, 80);
  // The correction line comes before the tone's own line, and the tone reports the corrected
  // volume.
  kit_tone(440, 200, 150);
  kit_stop_sounds();
  kit_free_sound(sound);
  const std::vector<std::string> expected = {
      "Sound 1 loaded from " + path + ", 100 ms\n",
      "Playing sound 1 at volume 80\n",
      "Volume of 150 not possible, using volume 100\n",
      "Tone of 440 Hz for 200 ms at volume 100\n",
      "Stopping every sound\n",
      "Freeing sound 1\n",
  };
  EXPECT_EQ(headless::log_lines(), expected);
}

TEST_F(SoundTest, NumbersAreTheLowestFreeAndAThousandAndTwentyFourSoundsFitAtOnce) {
  const std::string path = (directory_ / "tiny.wav").string();
  write_wav(path, {1, 2});
  for (int n = 1; n <= 1024; ++n)
    ASSERT_EQ(kit_load_sound(path.c_str()), n);
  // The 1025th load fails, and the log line says why.
  EXPECT_EQ(kit_load_sound(path.c_str()), 0);
  EXPECT_EQ(headless::log_lines().back(),
            "Cannot load the sound " + path + ": 1024 sounds are loaded already; free one first\n");
  // Once 500 and then 3 are freed, the next loads return 3 and then 500: the lowest free number
  // each time, not the most recently freed.
  ASSERT_EQ(kit_free_sound(500), 1);
  ASSERT_EQ(kit_free_sound(3), 1);
  EXPECT_EQ(kit_play_sound(3, 50), 0);
  EXPECT_EQ(kit_load_sound(path.c_str()), 3);
  EXPECT_EQ(kit_load_sound(path.c_str()), 500);
}

TEST_F(SoundTest, ARelativePathIsFoundBesideTheProgramWhenTheWorkingDirectoryHasNoSuchFile) {
  const std::string name = "veldo-sound-test-" + std::to_string(::getpid()) + ".wav";
  const fs::path beside = fs::u8path(platform::beside_program(name));
  // If beside_program() returned the bare name, the file would be written into the working
  // directory, and the test would then prove nothing.
  ASSERT_NE(beside.string(), name);
  write_wav(beside.string(), {5, 6});
  const fs::path here = fs::current_path();
  // The test's own directory has no such file, so the load can succeed only by looking beside the
  // program.
  fs::current_path(directory_);
  const int sound = kit_load_sound(name.c_str());
  // The working directory is restored before anything is checked, so a failure cannot leave the
  // process inside the directory TearDown removes.
  fs::current_path(here);
  fs::remove(beside);
  EXPECT_GT(sound, 0);
  EXPECT_EQ(kit_load_sound("no-such-sound.wav"), 0);
  // For a file that is not found, the reason is the system's error text.
  EXPECT_EQ(headless::log_lines().back(),
            "Cannot load the sound no-such-sound.wav: No such file or directory\n");
}

TEST_F(SoundTest, KitCloseStopsEverySound) {
  // One second of sound and a 1000 ms tone are both still sounding at 100 ms, when kit_close() is
  // called.
  const int sound = load(std::vector<int16_t>(2 * RATE, 1000));
  kit_play_sound(sound, 100);
  kit_tone(440, 1000, 100);
  clock_to(100);
  kit_close();
  clock_to(500);
  // 100 ms is 4410 frames, or 8820 samples. Everything after that must be silent, even though the
  // clock runs on to 500 ms.
  const size_t closed = 2 * (100 * 441 / 10);
  EXPECT_TRUE(std::any_of(track_.begin(), track_.begin() + static_cast<long>(closed),
                          [](int16_t v) { return v != 0; }));
  EXPECT_TRUE(std::all_of(track_.begin() + static_cast<long>(closed), track_.end(),
                          [](int16_t v) { return v == 0; }));
}

TEST(SoundBeforeOpen, SoundsLoadAndFreeButNothingPlays) {
  headless::reset();
  const fs::path path = fs::temp_directory_path() / ("veldo-early-" + std::to_string(::getpid()));
  write_wav(path.string(), {1, 1});
  const int sound = kit_load_sound(path.string().c_str());
  fs::remove(path);
  EXPECT_EQ(sound, 1);
  ::testing::internal::CaptureStderr();
  // Before kit_open() loading and freeing still work, but playing, tones and stopping return 0 and
  // play nothing.
  EXPECT_EQ(kit_play_sound(sound, 50), 0);
  EXPECT_EQ(kit_tone(440, 100, 50), 0);
  EXPECT_EQ(kit_stop_sounds(), 0);
  // A second kit_play_sound() adds no line: each call is named on stderr only once.
  EXPECT_EQ(kit_play_sound(sound, 50), 0);
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(told, "veldo: kit_play_sound() called before kit_open(); it does nothing\n"
                  "veldo: kit_tone() called before kit_open(); it does nothing\n"
                  "veldo: kit_stop_sounds() called before kit_open(); it does nothing\n");
  EXPECT_EQ(kit_free_sound(sound), 1);
}

} // namespace
} // namespace veldo::testing
