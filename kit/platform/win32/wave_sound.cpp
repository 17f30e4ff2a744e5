// The Windows sound output: the waveOut calls of winmm, which every Windows since 95 has and Wine
// speaks through its PulseAudio or ALSA driver. The kit's 44,100 Hz 16-bit stereo stream goes
// to the device as it is, in a ring of a few short blocks: a thread of the output's own waits for
// the device to hand a played block back, fills it by calling the kit's render function (which
// takes the kit's commands from their lock-free queue and mixes) and queues it again.
//
// The kit's thread opens the device and from then on never calls winmm again: it reads the
// output's state (atomics) and, closing, tells the thread to stop. Every other waveOut call is the
// thread's, so a device that stops answering can hold up that thread only.
//
// A device can fail in two ways. Gone, waveOutWrite says so and the thread ends. Stuck (a sound
// server that no longer answers), blocks stop coming back and the thread stops pulling, or it
// waits inside winmm; the kit notices that no block was pulled for a while, and then does not
// wait for that thread when it closes the output.
#include "wave_sound.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace veldo::platform::wave_sound {

namespace {

// Four blocks of about 11.6 ms: a sound reaches the device within the 46 ms the ring holds, and
// two played blocks may come back late before the device runs dry.
constexpr int BLOCKS = 4;
constexpr int BLOCK_FRAMES = 512;
constexpr int RATE = 44100;
// The clock below counts 100 ns steps.
constexpr uint64_t MILLISECOND = 10000;
// A device that has pulled no block for this long has stopped taking sound, and the kit is told.
constexpr uint64_t STUCK_AFTER_SECONDS = 3;
// Closing, the kit waits for the thread to end only when it has pulled a block lately, and then
// for no longer than CLOSE_WAIT_MS.
constexpr uint64_t PULLING_LATELY = 250 * MILLISECOND;
constexpr DWORD CLOSE_WAIT_MS = 1000;
// The thread looks at the stop request at least this often, whatever the device does.
constexpr DWORD LOOK_MS = 100;

// The time since the machine started, without the time it slept: a machine woken from sleep does
// not take its device for stuck.
uint64_t now() {
  ULONGLONG time = 0;
  QueryUnbiasedInterruptTime(&time);
  return time;
}

// What one opened device shares between the kit's thread and its own: whichever lets go last
// frees it, so the thread of a stuck device left behind never touches a device opened after it.
struct Device {
  HWAVEOUT wave = nullptr;
  // Set by winmm whenever a block comes back (and on opening and closing).
  HANDLE returned = nullptr;
  std::atomic<SoundRender> stream{nullptr};
  std::atomic<bool> stop{false};
  // Set while the thread is in the kit's render function.
  std::atomic<bool> rendering{false};
  std::atomic<uint64_t> last_pull{0};
  // What waveOutWrite answered when it failed; MMSYSERR_NOERROR while it works.
  std::atomic<MMRESULT> failed{MMSYSERR_NOERROR};
  std::array<WAVEHDR, BLOCKS> headers{};
  std::array<bool, BLOCKS> queued{};
  std::array<std::array<int16_t, 2 * BLOCK_FRAMES>, BLOCKS> blocks{};

  ~Device() {
    if (returned != nullptr)
      CloseHandle(returned);
  }
};

std::shared_ptr<Device> current;
HANDLE thread = nullptr;

void describe(MMRESULT result, const char* call, char* why, int why_size) {
  char text[MAXERRORLENGTH] = "";
  if (waveOutGetErrorTextA(result, text, static_cast<UINT>(sizeof text)) != MMSYSERR_NOERROR)
    std::snprintf(text, sizeof text, "error %u", static_cast<unsigned>(result));
  // winmm's texts end with a full stop; the log line goes on after them.
  size_t length = std::strlen(text);
  while (length > 0 && std::strchr(". !", text[length - 1]) != nullptr)
    text[--length] = '\0';
  std::snprintf(why, static_cast<size_t>(why_size), "%s: %s", call, text);
}

void fill(Device& device, int16_t* frames) {
  device.last_pull = now();
  device.rendering = true;
  // Once the kit has let go of the device, a late pull gets silence.
  if (SoundRender render = device.stream)
    render(frames, BLOCK_FRAMES);
  else
    std::memset(frames, 0, sizeof(int16_t) * 2 * BLOCK_FRAMES);
  device.rendering = false;
}

// The output's thread: refills each block the device hands back, in order, until told to stop or
// the device fails; then hands the device back to Windows.
DWORD WINAPI play(void* parameter) {
  std::shared_ptr<Device> device = std::move(*static_cast<std::shared_ptr<Device>*>(parameter));
  delete static_cast<std::shared_ptr<Device>*>(parameter);
  int next = 0;
  while (!device->stop) {
    for (;;) {
      WAVEHDR& header = device->headers[next];
      if (device->stop || (device->queued[next] && (header.dwFlags & WHDR_DONE) == 0))
        break;
      fill(*device, device->blocks[next].data());
      const MMRESULT result = waveOutWrite(device->wave, &header, sizeof header);
      if (result != MMSYSERR_NOERROR) {
        device->failed = result;
        device->stop = true;
        break;
      }
      device->queued[next] = true;
      next = (next + 1) % BLOCKS;
    }
    if (!device->stop)
      WaitForSingleObject(device->returned, LOOK_MS);
  }
  waveOutReset(device->wave);
  for (WAVEHDR& header : device->headers)
    waveOutUnprepareHeader(device->wave, &header, sizeof header);
  waveOutClose(device->wave);
  return 0;
}

} // namespace

bool open(SoundRender render, char* why, int why_size) {
  auto device = std::make_shared<Device>();
  device->returned = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (device->returned == nullptr) {
    std::snprintf(why, static_cast<size_t>(why_size), "CreateEvent failed (error %lu)",
                  GetLastError());
    return false;
  }
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = RATE;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = 4 * RATE;
  MMRESULT result = waveOutOpen(&device->wave, WAVE_MAPPER, &format,
                                reinterpret_cast<DWORD_PTR>(device->returned), 0, CALLBACK_EVENT);
  if (result != MMSYSERR_NOERROR) {
    describe(result, "waveOutOpen", why, why_size);
    return false;
  }
  int prepared = 0;
  for (; prepared < BLOCKS; ++prepared) {
    WAVEHDR& header = device->headers[prepared];
    header.lpData = reinterpret_cast<LPSTR>(device->blocks[prepared].data());
    header.dwBufferLength = sizeof device->blocks[prepared];
    result = waveOutPrepareHeader(device->wave, &header, sizeof header);
    if (result != MMSYSERR_NOERROR)
      break;
  }
  if (prepared == BLOCKS) {
    device->stream = render;
    device->last_pull = now();
    thread = CreateThread(nullptr, 0, play, new std::shared_ptr<Device>(device), 0, nullptr);
    if (thread != nullptr) {
      // Sound that comes late is heard as a crackle: the thread goes before the program's own.
      SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
      current = std::move(device);
      return true;
    }
    std::snprintf(why, static_cast<size_t>(why_size),
                  "CreateThread failed for the sound output (error %lu)", GetLastError());
  } else {
    describe(result, "waveOutPrepareHeader", why, why_size);
  }
  while (prepared > 0) {
    --prepared;
    waveOutUnprepareHeader(device->wave, &device->headers[prepared], sizeof(WAVEHDR));
  }
  waveOutClose(device->wave);
  return false;
}

SoundState state(char* why, int why_size) {
  if (!current)
    return SoundState::Playing;
  if (const MMRESULT failed = current->failed; failed != MMSYSERR_NOERROR) {
    describe(failed, "the Windows sound device stopped: waveOutWrite", why, why_size);
    return SoundState::Lost;
  }
  if (now() - current->last_pull > STUCK_AFTER_SECONDS * 1000 * MILLISECOND) {
    std::snprintf(why, static_cast<size_t>(why_size),
                  "the Windows sound device has taken no sound for %llu seconds",
                  static_cast<unsigned long long>(STUCK_AFTER_SECONDS));
    return SoundState::Lost;
  }
  return SoundState::Playing;
}

void close() {
  if (!current)
    return;
  Device& device = *current;
  device.stream = nullptr;
  device.stop = true;
  SetEvent(device.returned);
  // A stuck device's thread may wait inside winmm for ever: it is left as it is, to end with the
  // process or to free the device itself if winmm ever lets it go, once it is out of the kit's
  // render function (which never waits). Either way the stream is never pulled again.
  if (now() - device.last_pull < PULLING_LATELY)
    WaitForSingleObject(thread, CLOSE_WAIT_MS);
  while (device.rendering)
    Sleep(1);
  CloseHandle(thread);
  thread = nullptr;
  current.reset();
}

} // namespace veldo::platform::wave_sound
