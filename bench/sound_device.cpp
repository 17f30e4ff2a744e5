// Sound on a real device: a program in a real window playing through a PulseAudio (or PipeWire)
// server. bench/run_sound_bench.sh starts a server of its own with a null sink and an X server,
// and runs this under them.
//
//   sound_device latency [trials]   the time from kit_tone() to the tone's first sample at the
//                                   sink, as parec records the sink's monitor (goal: under 50 ms)
//   sound_device cpu [seconds]      the CPU the program uses at 40 ticks a second: without
//                                   sound, with the sound output open but silent, and with 16
//                                   voices sounding all the time; the difference between the first
//                                   and the last is what sound costs (goal: under 2% of a core)
//
// The latency is read from the recording: parec hands over the monitor's frames as the server
// renders them, so the first loud frame was at the sink when its read arrived, less the frames
// after it in that read. Whatever parec itself adds counts against the kit, so the figure is an
// upper bound. The CPU is the process's own (getrusage), SDL's audio thread included.
#include <veldo/kit.h>

#include "../tests/kit/wav_files.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int RATE = 44100;
constexpr int LOUD = 500;

int await() {
  int x = 0, y = 0;
  char key = 0;
  return kit_await_event(&x, &y, &key);
}

// Takes events for `seconds`, calling `each_tick` on every tick.
template <typename F> void run_for(double seconds, F each_tick) {
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(seconds));
  while (Clock::now() < end)
    if (await() == VELDO_PERIODIC)
      each_tick();
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The sink's monitor, recorded by parec on a thread of its own: the time the first loud frame
// reached the sink after it was armed.
class Recorder {
public:
  bool start() {
    int ends[2];
    if (::pipe(ends) != 0)
      return false;
    parec_ = ::fork();
    if (parec_ == 0) {
      ::dup2(ends[1], STDOUT_FILENO);
      ::close(ends[0]);
      ::close(ends[1]);
      ::execlp("parec", "parec", "-d", "veldo_test.monitor", "--raw", "--format=s16le",
               "--rate=44100", "--channels=2", "--latency-msec=2", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ends[1]);
    if (parec_ < 0) {
      ::close(ends[0]);
      return false;
    }
    fd_ = ends[0];
    thread_ = std::thread([this] { read(); });
    return true;
  }
  void stop() {
    if (parec_ > 0) {
      ::kill(parec_, SIGTERM);
      ::waitpid(parec_, nullptr, 0);
      parec_ = 0;
    }
    if (thread_.joinable())
      thread_.join();
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
  }
  void arm() {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = true;
    heard_ = false;
  }
  bool heard(Clock::time_point* when) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (heard_)
      *when = onset_;
    return heard_;
  }
  int64_t loud_frames() const { return loud_frames_; }

private:
  void read() {
    std::vector<int16_t> samples(4096);
    for (;;) {
      const ssize_t got = ::read(fd_, samples.data(), samples.size() * 2);
      if (got <= 0)
        break;
      const Clock::time_point arrived = Clock::now();
      const int frames = static_cast<int>(got / 4);
      for (int i = 0; i < frames; ++i) {
        if (std::abs(samples[2 * i]) <= LOUD)
          continue;
        ++loud_frames_;
        std::lock_guard<std::mutex> lock(mutex_);
        if (armed_) {
          armed_ = false;
          heard_ = true;
          onset_ = arrived - std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>((frames - i) / double(RATE)));
        }
      }
    }
  }

  pid_t parec_ = 0;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<int64_t> loud_frames_{0};
  std::mutex mutex_;
  bool armed_ = false;
  bool heard_ = false;
  Clock::time_point onset_;
};

int latency(int trials) {
  kit_set_tick_period(5);
  kit_set_animation(VELDO_RUN);
  Recorder recorder;
  if (!recorder.start()) {
    std::perror("parec");
    return 1;
  }
  // The first sound opens the device; it is not measured.
  kit_tone(1000, 30, 100);
  run_for(0.5, [] {});
  std::vector<double> delays;
  for (int trial = 0; trial < trials; ++trial) {
    run_for(0.2, [] {}); // silence between tones
    recorder.arm();
    const Clock::time_point called = Clock::now();
    kit_tone(1000, 30, 100);
    Clock::time_point heard;
    const Clock::time_point give_up = called + std::chrono::seconds(2);
    while (!recorder.heard(&heard) && Clock::now() < give_up)
      await();
    if (recorder.heard(&heard))
      delays.push_back(std::chrono::duration<double, std::milli>(heard - called).count());
  }
  recorder.stop();
  if (delays.empty()) {
    std::printf("latency: no tone reached the sink\n");
    return 1;
  }
  std::sort(delays.begin(), delays.end());
  const double median = delays[delays.size() / 2];
  const double ninetieth = delays[delays.size() * 9 / 10];
  std::printf("latency: kit_tone() to its first sample at the sink, %zu of %d tones heard: "
              "median %.1f ms, least %.1f ms, 90%% within %.1f ms, most %.1f ms (goal under 50 ms: "
              "%s)\n",
              delays.size(), trials, median, delays.front(), ninetieth, delays.back(),
              median < 50.0 ? "met" : "MISSED");
  return 0;
}

// A 2-second sound of noise, as a WAV file.
std::string write_noise() {
  const std::string path = "/tmp/veldo-sound-device-" + std::to_string(::getpid()) + ".wav";
  std::vector<int16_t> samples(static_cast<size_t>(2) * RATE * 2);
  uint32_t state = 1;
  for (int16_t& sample : samples) {
    state = state * 1103515245u + 12345u;
    sample = static_cast<int16_t>((state >> 16) % 8000);
  }
  veldo::testing::write_wav(path, samples);
  return path;
}

int cpu(double seconds) {
  kit_set_tick_period(25);
  kit_set_animation(VELDO_RUN);
  run_for(1.0, [] {});
  double start = cpu_seconds();
  run_for(seconds, [] {});
  const double silent = (cpu_seconds() - start) / seconds;

  // Loading a sound opens the output.
  const std::string noise = write_noise();
  const int sound = kit_load_sound(noise.c_str());
  std::remove(noise.c_str());
  run_for(1.0, [] {});
  start = cpu_seconds();
  run_for(seconds, [] {});
  const double open = (cpu_seconds() - start) / seconds;

  Recorder recorder;
  recorder.start();
  // A 2-second sound started every 125 ms keeps 16 voices sounding.
  Clock::time_point next = Clock::now();
  int started = 0;
  auto keep_sixteen = [&] {
    while (Clock::now() >= next) {
      kit_play_sound(sound, 60);
      ++started;
      next += std::chrono::milliseconds(125);
    }
  };
  run_for(2.0, keep_sixteen);
  start = cpu_seconds();
  run_for(seconds, keep_sixteen);
  const double playing = (cpu_seconds() - start) / seconds;
  recorder.stop();
  std::printf("cpu: at 40 ticks a second, without sound %.2f%% of a core, the output open and "
              "silent %.2f%%, with 16 voices %.2f%%: sound costs %.2f%% of a core (goal under 2%%: "
              "%s); %d sounds started, %.1f s heard\n",
              100 * silent, 100 * open, 100 * playing, 100 * (playing - silent),
              playing - silent < 0.02 ? "met" : "MISSED", started,
              static_cast<double>(recorder.loud_frames()) / RATE);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "latency" && mode != "cpu") {
    std::printf(
        "sound_device: a real-device benchmark; bench/run_sound_bench.sh runs it under Xvfb "
        "with a PulseAudio server of its own (modes: latency [trials], cpu [seconds])\n");
    return 0;
  }
  kit_open(nullptr, nullptr, "", 1);
  kit_set_logging(0);
  const int status = mode == "latency" ? latency(argc > 2 ? std::atoi(argv[2]) : 20)
                                       : cpu(argc > 2 ? std::atof(argv[2]) : 10.0);
  kit_close();
  return status;
}
