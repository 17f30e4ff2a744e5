// The headless backend: no display and a virtual clock. Time moves only when the kit waits with
// an empty queue, and then straight to the next timer, so a run is as fast as the CPU allows and
// repeats exactly. The kit's test and replay interface (veldo/headless.h) drives it through the
// clock controls of headless_backend.h.
//
// Its sound device is the virtual clock itself: whenever the clock moves, the stream's frames up
// to the new time are rendered (and handed to the sound listener, when there is one), so a sound
// started at a time starts at that time's frame.
#include "../system.h"
#include "headless_backend.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace veldo::platform {

namespace {

constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;
// A program that has taken no event for this long, in virtual time, would wait forever: nothing
// but the tick timer can happen without a caller injecting input.
constexpr int64_t STALL_LIMIT_MS = 10 * 60 * 1000;
// How often the idle handler is called at one instant of virtual time while what it queues leads
// to no event, before the clock moves on.
constexpr int IDLE_CALLS_PER_INSTANT = 100;

struct Timer {
  Window window;
  int id;
  int period_ms;
  int64_t due_ms;
  bool paused = false;
};

// Frames are rendered in blocks of this many.
constexpr int SOUND_BLOCK_FRAMES = 4096;

struct HeadlessState {
  int64_t now_ms = 0;
  // The sound device: the kit's render function while it is open, the frames of the stream
  // rendered so far (from the clock's start), and who listens.
  SoundRender sound_render = nullptr;
  int64_t sound_frames = 0;
  std::function<void(const int16_t*, int)> sound_listener;
  std::vector<Timer> timers;
  std::function<void()> idle_handler;
  uint64_t events_seen = 0;
  int64_t last_event_ms = 0;
  int stall_quits = 0;
  // The idle handler's calls at one instant of virtual time since the last event: the instant,
  // the events returned by then, and how many calls.
  int64_t idle_instant_ms = -1;
  uint64_t idle_instant_events = 0;
  int idle_calls_at_instant = 0;
};

HeadlessState clock_state;

Timer* find_timer(Window window, int id) {
  for (Timer& timer : clock_state.timers)
    if (timer.window == window && timer.id == id)
      return &timer;
  return nullptr;
}

// The timer that falls due first (the earliest started on a tie), or nullptr.
Timer* next_timer() {
  Timer* next = nullptr;
  for (Timer& timer : clock_state.timers)
    if (next == nullptr || timer.due_ms < next->due_ms)
      next = &timer;
  return next;
}

// The frame of the stream at `ms` on the clock: ms x 44,100 / 1,000, rounded down.
int64_t sound_frame_at(int64_t ms) {
  return ms * 441 / 10;
}

// Renders the stream up to the clock's time. Before the kit has opened the device (or after it
// has closed it) the stream is silent.
void render_sound() {
  const int64_t target = sound_frame_at(clock_state.now_ms);
  if (!clock_state.sound_render && !clock_state.sound_listener) {
    clock_state.sound_frames = std::max(clock_state.sound_frames, target);
    return;
  }
  std::vector<int16_t> block;
  if (clock_state.sound_listener)
    block.resize(2 * SOUND_BLOCK_FRAMES);
  while (clock_state.sound_frames < target) {
    const int count =
        static_cast<int>(std::min<int64_t>(target - clock_state.sound_frames, SOUND_BLOCK_FRAMES));
    int16_t* frames = block.empty() ? nullptr : block.data();
    if (clock_state.sound_render)
      clock_state.sound_render(frames, count);
    else
      std::fill(block.begin(), block.begin() + 2 * count, 0);
    if (clock_state.sound_listener)
      clock_state.sound_listener(frames, count);
    clock_state.sound_frames += count;
  }
}

// Moves the clock to `target_ms`, posting the tick of every timer that falls due on the way.
void advance_to(int64_t target_ms) {
  for (Timer* timer = next_timer(); timer != nullptr && timer->due_ms <= target_ms;
       timer = next_timer()) {
    clock_state.now_ms = timer->due_ms;
    timer->due_ms += timer->period_ms;
    // A paused timer still marks the time (the clock moves as it would on a desktop), but posts
    // nothing.
    if (!timer->paused)
      post_timer_message(timer->window, timer->id);
  }
  if (target_ms > clock_state.now_ms)
    clock_state.now_ms = target_ms;
  render_sound();
}

bool start_up(char*, int) {
  return true;
}

void reset_backend() {
  clock_state = HeadlessState();
}

void screen_size(int* width, int* height) {
  *width = SCREEN_WIDTH;
  *height = SCREEN_HEIGHT;
}

void window_created(Window, const WindowDesc&) {}
void window_shown(Window, bool) {}
void window_destroyed(Window window) {
  std::erase_if(clock_state.timers,
                [window](const Timer& timer) { return timer.window == window; });
}
void menu_changed(Window) {}
void present(Window) {}

void set_timer(Window window, int id, int period_ms) {
  // Setting a running timer again starts it anew with the new period, as the original does.
  if (Timer* timer = find_timer(window, id)) {
    timer->period_ms = period_ms;
    timer->due_ms = clock_state.now_ms + period_ms;
    return;
  }
  clock_state.timers.push_back(Timer{window, id, period_ms, clock_state.now_ms + period_ms});
}

void pause_timer(Window window, int id, bool paused) {
  if (Timer* timer = find_timer(window, id))
    timer->paused = paused;
}

void kill_timer(Window window, int id) {
  std::erase_if(clock_state.timers, [window, id](const Timer& timer) {
    return timer.window == window && timer.id == id;
  });
}

void poll() {}

void stall(const char* why) {
  std::fprintf(stderr, "veldo headless: %s; posting a quit\n", why);
  ++clock_state.stall_quits;
  clock_state.events_seen = events_returned();
  clock_state.last_event_ms = clock_state.now_ms;
  post_quit_message(0);
}

// Counts a call of the idle handler; false when it has been called IDLE_CALLS_PER_INSTANT times at
// this instant and what it queued has led to no event since (the kit took it and found nothing for
// the program: moves it did not ask for, keys, commands).
bool may_call_idle_handler() {
  if (clock_state.idle_instant_ms != clock_state.now_ms ||
      clock_state.idle_instant_events != events_returned()) {
    clock_state.idle_instant_ms = clock_state.now_ms;
    clock_state.idle_instant_events = events_returned();
    clock_state.idle_calls_at_instant = 0;
  }
  return ++clock_state.idle_calls_at_instant <= IDLE_CALLS_PER_INSTANT;
}

void wait() {
  if (!queue_empty())
    return;
  // A handler may queue several inputs that make no event at one instant (a shortcut, then a
  // click), but were it called for ever while its input leads to nothing, a handler that queues a
  // move on every call would keep the clock from ever moving and the program from ever being
  // ended: past the limit the clock moves on, and the handler is called again at the next instant.
  if (clock_state.idle_handler && may_call_idle_handler()) {
    // Copied, so that a handler may replace itself.
    std::function<void()> handler = clock_state.idle_handler;
    handler();
    if (!queue_empty())
      return;
  }
  if (events_returned() != clock_state.events_seen) {
    clock_state.events_seen = events_returned();
    clock_state.last_event_ms = clock_state.now_ms;
  }
  Timer* timer = next_timer();
  if (timer == nullptr) {
    stall("no timer runs and no input is queued");
    return;
  }
  if (timer->due_ms - clock_state.last_event_ms > STALL_LIMIT_MS) {
    stall("ten minutes of virtual time passed without an event");
    return;
  }
  advance_to(timer->due_ms);
}

extern "C" void headless_quit_on_signal(int) {
  note_quit_signal();
}

void quit_on_signals(bool on) {
  catch_quit_signals(on ? headless_quit_on_signal : nullptr);
}

bool sound_open(SoundRender render, char*, int) {
  // The stream is rendered up to now already: the first frame rendered with `render` is the one
  // of the clock's time.
  render_sound();
  clock_state.sound_render = render;
  return true;
}

SoundState sound_state(char*, int) {
  return SoundState::Playing;
}

void sound_close() {
  clock_state.sound_render = nullptr;
}

const Backend headless = {
    .name = "headless",
    .start_up = start_up,
    .reset = reset_backend,
    .screen_size = screen_size,
    .window_created = window_created,
    .window_shown = window_shown,
    .window_destroyed = window_destroyed,
    .menu_changed = menu_changed,
    .present = present,
    .present_canvas = nullptr,
    .set_timer = set_timer,
    .kill_timer = kill_timer,
    .pause_timer = pause_timer,
    .poll = poll,
    .wait = wait,
    .quit_on_signals = quit_on_signals,
    .sound_open = sound_open,
    .sound_state = sound_state,
    .sound_close = sound_close,
};

} // namespace

const Backend& headless_backend() {
  return headless;
}

namespace headless_clock {

void advance(int milliseconds) {
  if (milliseconds > 0)
    advance_to(clock_state.now_ms + milliseconds);
}

int64_t now_ms() {
  return clock_state.now_ms;
}

void set_idle_handler(std::function<void()> handler) {
  clock_state.idle_handler = std::move(handler);
}

int timer_period_ms(Window window, int id) {
  Timer* timer = find_timer(window, id);
  return timer != nullptr ? timer->period_ms : 0;
}

bool timer_paused(Window window, int id) {
  Timer* timer = find_timer(window, id);
  return timer != nullptr && timer->paused;
}

int stall_quits() {
  return clock_state.stall_quits;
}

void pass_tick(Window window, int id) {
  Timer* timer = find_timer(window, id);
  if (timer == nullptr)
    return;
  // Other timers that fall due before it still tick.
  advance_to(timer->due_ms - 1);
  clock_state.now_ms = timer->due_ms;
  timer->due_ms += timer->period_ms;
  render_sound();
}

void set_sound_listener(std::function<void(const int16_t*, int)> listener) {
  clock_state.sound_listener = std::move(listener);
}

int64_t sound_frames() {
  return clock_state.sound_frames;
}

} // namespace headless_clock

} // namespace veldo::platform
