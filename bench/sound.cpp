// The mixer's cost per second of sound, measured through the kit on the headless platform, where
// the virtual clock pulls the stream exactly as a device would and hands every frame to a
// listener: the CPU time it takes to make two minutes of sound, with nothing playing, one voice,
// sixteen voices (the most that sound at once) and sixteen tones, as a share of the two minutes.
//
//   sound [seconds]    (default 120 seconds of sound a case)
#include <veldo/headless.h>
#include <veldo/kit.h>

#include "../tests/kit/wav_files.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr int SOUND_SECONDS = 10;

double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Ten seconds of noise as a 16-bit stereo WAV file at 44,100 Hz, so that loading converts nothing.
std::string write_noise(const std::string& directory) {
  const std::string path = directory + "/noise.wav";
  std::vector<int16_t> samples(static_cast<size_t>(SOUND_SECONDS) * RATE * 2);
  std::mt19937 random(1);
  std::uniform_int_distribution<int> sample(-12000, 12000);
  for (int16_t& s : samples)
    s = static_cast<int16_t>(sample(random));
  veldo::testing::write_wav(path, samples);
  return path;
}

// Makes `seconds` of sound with `voices` voices sounding throughout (tones when `tones`), and
// prints the CPU time it took per second of sound.
void measure(const char* title, const std::string& noise, int voices, bool tones, int seconds) {
  veldo::headless::reset();
  kit_open(nullptr, nullptr, "", 1);
  kit_set_logging(0);
  uint64_t checksum = 0;
  veldo::headless::set_sound_listener([&checksum](const int16_t* frames, int count) {
    for (int i = 0; i < 2 * count; i += 64)
      checksum += static_cast<uint16_t>(frames[i]);
  });
  const int sound = kit_load_sound(noise.c_str());
  const double start = cpu_seconds();
  for (int at = 0; at < seconds; at += SOUND_SECONDS) {
    for (int v = 0; v < voices; ++v)
      if (tones)
        kit_tone(220 + 110 * v, SOUND_SECONDS * 1000, 50);
      else
        kit_play_sound(sound, 50);
    veldo::headless::advance_clock(SOUND_SECONDS * 1000);
  }
  const double cpu = cpu_seconds() - start;
  kit_close();
  std::printf("  %-18s %7.3f ms of CPU per second of sound = %.3f%% of a core (checksum %llu)\n",
              title, 1000.0 * cpu / seconds, 100.0 * cpu / seconds,
              static_cast<unsigned long long>(checksum % 1000));
}

} // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
  if (seconds < SOUND_SECONDS) {
    std::fprintf(stderr, "usage: sound [seconds, at least %d]\n", SOUND_SECONDS);
    return 2;
  }
  char directory[] = "/tmp/veldo-sound-bench-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string noise = write_noise(directory);
  std::printf("the kit's mixer, headless: %d s of 44,100 Hz 16-bit stereo a case\n", seconds);
  measure("nothing playing", noise, 0, false, seconds);
  measure("1 voice", noise, 1, false, seconds);
  measure("16 voices", noise, 16, false, seconds);
  measure("16 tones", noise, 16, true, seconds);
  std::remove(noise.c_str());
  rmdir(directory);
  return 0;
}
