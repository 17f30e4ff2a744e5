// The browser backend: the page's canvas, menu bar and log panel, timers on the browser's clock,
// and input from the page.
//
// The shared part of the platform layer owns the queue, the window records, the menu model, the
// timers' bookkeeping and every picture; this backend hands the page what to show (the pictures,
// the menu model) and turns what the page reports into queued messages. Its page side is
// library_veldo.js; the keyboard comes through Emscripten's HTML5 events.
//
// The program runs on the page's only thread, so it must give that thread back whenever it waits:
// wait() sleeps through Asyncify until the next timer deadline or until input arrives, and the
// browser runs its events, paints and timers meanwhile. A program that never waits (a script
// played back at full speed) still gives the browser a turn every few frames from poll().
#include "../backend.h"
#include "../scale.h"
#include "web_keys.h"
#include "web_sound.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cairo.h>
#include <wasm_simd128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

// The page side (library_veldo.js).
extern "C" {
int veldo_web_start();
void veldo_web_window_created(int window, int fixed, const char* title, int width, int height);
void veldo_web_window_shown(int window, int visible);
void veldo_web_window_destroyed(int window);
void veldo_web_set_menu(int window, const char* model);
// Shows the part of a window's picture from (left, top) to (right, bottom), excluded, that changed
// since the last; the rest of `rgba` is what the page was handed before.
void veldo_web_show_picture(int window, const uint32_t* rgba, int width, int height, int left,
                            int top, int right, int bottom);
// The display's scale for pictures drawn at it: the device pixel ratio, rounded up.
int veldo_web_display_scale();
int veldo_web_menu_open();
// Gives the thread back to the browser until performance.now() reaches `until_ms` (never, for a
// negative value) or input arrives, whichever comes first.
void veldo_web_sleep(double until_ms);
// Ends the sleep once the code that queued a message has returned.
void veldo_web_wake();
// Keeps the script file in the page's storage when it has changed since it was last kept.
void veldo_web_keep_script();
}

namespace veldo::platform {
namespace {

// The log window's size follows from a screen this size: the kit makes it as wide as the screen
// and a third of its height high, which here gives the 25 lines of the log and a small margin.
constexpr int SCREEN_WIDTH = 601;
constexpr int LOG_LINES = 25;
constexpr int LOG_MARGIN = 6;
// While the program never waits, the browser still gets a turn this often, to paint and to take
// input (the Run menu, a key that stops the playback).
constexpr double YIELD_PERIOD_MS = 50.0;

// Columns from `first` to `end`, excluded, of one row.
struct Span {
  int first = 0;
  int end = 0;
};

// The rectangle of a picture, from (left, top) to (right, bottom) excluded, whose pixels the page
// has not been handed yet.
struct Pending {
  int left = 0, top = 0, right = 0, bottom = 0;

  void add(int row, Span changed) {
    if (changed.end <= changed.first)
      return;
    if (right <= left) {
      *this = {changed.first, row, changed.end, row + 1};
      return;
    }
    left = std::min(left, changed.first);
    right = std::max(right, changed.end);
    top = std::min(top, row);
    bottom = std::max(bottom, row + 1);
  }
};

struct WebWindow {
  bool fixed = false;
  bool picture_changed = false;
  // Device pixels per picture pixel, as the page shows the picture (see veldo_web_fit()).
  double shown_scale = 1.0;
  // The picture as the page's canvas takes it, `width` x `height`; the page has been handed all of
  // it but `pending`.
  std::vector<uint32_t> rgba;
  int width = 0;
  int height = 0;
  Pending pending;
};

std::map<Window, WebWindow> web_windows;

// ---- Timers ------------------------------------------------------------------------------------

// A timer keeps its first start and period and falls due on the deadlines start + n * period,
// skipping any it missed, so a late wake-up never makes the following ticks late as well.
struct Timer {
  Window window;
  int id;
  double start_ms;
  double period_ms;
  double due_ms;
  bool paused = false;
};

std::vector<Timer> timers;
double last_yield_ms = 0.0;

Timer* find_timer(Window window, int id) {
  for (Timer& timer : timers)
    if (timer.window == window && timer.id == id)
      return &timer;
  return nullptr;
}

// The first deadline of the timer's schedule after `now_ms`.
double next_deadline(const Timer& timer, double now_ms) {
  const double periods_done = std::floor((now_ms - timer.start_ms) / timer.period_ms) + 1.0;
  return timer.start_ms + periods_done * timer.period_ms;
}

void post_due_timers() {
  const double now = emscripten_get_now();
  for (Timer& timer : timers)
    if (!timer.paused && now >= timer.due_ms) {
      timer.due_ms = next_deadline(timer, now);
      post_timer_message(timer.window, timer.id);
    }
}

// The earliest deadline of a running timer, or -1 when none runs.
double earliest_deadline() {
  double earliest = -1.0;
  for (const Timer& timer : timers)
    if (!timer.paused && (earliest < 0.0 || timer.due_ms < earliest))
      earliest = timer.due_ms;
  return earliest;
}

void web_set_timer(Window window, int id, int period_ms) {
  const double now = emscripten_get_now();
  Timer* timer = find_timer(window, id);
  if (timer == nullptr) {
    timers.push_back(Timer{window, id, 0.0, 0.0, 0.0});
    timer = &timers.back();
  }
  timer->start_ms = now;
  timer->period_ms = period_ms;
  timer->due_ms = now + period_ms;
  timer->paused = false;
}

void web_kill_timer(Window window, int id) {
  std::erase_if(timers, [window, id](const Timer& timer) {
    return timer.window == window && timer.id == id;
  });
}

// Resumed, a timer falls due at the next deadline of its old schedule.
void web_pause_timer(Window window, int id, bool paused) {
  Timer* timer = find_timer(window, id);
  if (timer == nullptr || timer->paused == paused)
    return;
  timer->paused = paused;
  if (!paused)
    timer->due_ms = next_deadline(*timer, emscripten_get_now());
}

// ---- Copying memory ----------------------------------------------------------------------------

// The C library's memcpy hands every copy of 512 bytes or more to JavaScript, one call out of
// WebAssembly each; showing a frame copies the canvas row by row (2,404 bytes a row at 1:1), and
// those calls took a sixth of the page's WebAssembly time. The kit is compiled with WebAssembly's
// bulk memory instructions, so here a copy is the one instruction that copies memory, for every
// size; this definition takes the place of the library's for the whole page.
extern "C" void* memcpy(void* __restrict to, const void* __restrict from, size_t count) {
  __builtin_memcpy(to, from, count);
  return to;
}

// ---- Pictures ----------------------------------------------------------------------------------

// Cairo keeps each pixel as a native-endian 0xXXRRGGBB word; the page's canvas takes R, G, B, A
// bytes, which on WebAssembly (little-endian) is the word 0xAABBGGRR. This runs for every pixel of
// every frame, so it works on sixteen pixels at a time in WebAssembly's vectors: one shuffle puts a
// pixel's bytes in the canvas's order, and one test tells whether any of the sixteen differ from
// what the page was last given. In Chromium it takes a third of the time that two pixels at a time
// in 64-bit words took, and byte by byte took longer than drawing the game's frame. `out` holds the
// row as the page last got it: only the pixels that differ are written, and the columns from the
// first to past the last of them are returned ({0, 0} when none did).
//
// With `picture`, `in` is a row of the canvas and `picture` the same row of the window's picture,
// which `out` was converted from: the canvas's pixels are held against the picture's as they are,
// and only the sixteen that differ are copied into the picture and converted. From one frame to
// the next most of the picture comes out the same, and copying the canvas first and then
// converting the copy took twice as long.
inline v128_t canvas_order(v128_t pixels) {
  return wasm_v128_or(
      wasm_i8x16_shuffle(pixels, pixels, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15),
      wasm_i32x4_splat(static_cast<int>(0xFF000000u)));
}

inline v128_t differences(const v128_t (&pixels)[4], const uint32_t* against) {
  return wasm_v128_or(wasm_v128_or(wasm_v128_xor(pixels[0], wasm_v128_load(against)),
                                   wasm_v128_xor(pixels[1], wasm_v128_load(against + 4))),
                      wasm_v128_or(wasm_v128_xor(pixels[2], wasm_v128_load(against + 8)),
                                   wasm_v128_xor(pixels[3], wasm_v128_load(against + 12))));
}

inline void store(const v128_t (&pixels)[4], uint32_t* to) {
  for (int i = 0; i < 4; ++i)
    wasm_v128_store(to + 4 * i, pixels[i]);
}

Span to_canvas_bytes(const uint32_t* in, uint32_t* out, int count, uint32_t* picture = nullptr) {
  Span changed{count, 0};
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    v128_t pixels[4], converted[4];
    for (int i = 0; i < 4; ++i)
      pixels[i] = wasm_v128_load(in + x + 4 * i);
    if (picture != nullptr) {
      if (!wasm_v128_any_true(differences(pixels, picture + x)))
        continue;
      store(pixels, picture + x);
    }
    for (int i = 0; i < 4; ++i)
      converted[i] = canvas_order(pixels[i]);
    if (picture == nullptr && !wasm_v128_any_true(differences(converted, out + x)))
      continue;
    store(converted, out + x);
    changed.first = std::min(changed.first, x);
    changed.end = x + 16;
  }
  for (; x < count; ++x) {
    const uint32_t pixel = in[x];
    if (picture != nullptr) {
      if (pixel == picture[x])
        continue;
      picture[x] = pixel;
    }
    const uint32_t converted =
        0xFF000000u | ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
    if (converted != out[x]) {
      out[x] = converted;
      changed.first = std::min(changed.first, x);
      changed.end = x + 1;
    }
  }
  return changed.end > 0 ? changed : Span{};
}

// The rows of an image surface's pixels, found once for a whole pass (asking Cairo for the data
// and the stride for every row of every frame took a sixteenth of the pass).
class SurfaceRows {
public:
  explicit SurfaceRows(cairo_surface_t* surface)
      : data_(cairo_image_surface_get_data(surface)),
        stride_(static_cast<size_t>(cairo_image_surface_get_stride(surface))) {}
  uint32_t* operator[](int y) const {
    return reinterpret_cast<uint32_t*>(data_ + static_cast<size_t>(y) * stride_);
  }

private:
  unsigned char* data_;
  size_t stride_;
};

// Brings `web.rgba` up to date with the picture, sized as it is, adding what changed to
// `web.pending`; a picture of a new size is handed over whole, its first pixels never were.
void convert_picture(WebWindow& web, cairo_surface_t* picture) {
  cairo_surface_flush(picture);
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  if (web.width != width || web.height != height) {
    web.rgba.assign(static_cast<size_t>(width) * height, 0);
    web.width = width;
    web.height = height;
    web.pending = {0, 0, width, height};
  }
  uint32_t* out = web.rgba.data();
  const SurfaceRows rows(picture);
  for (int y = 0; y < height; ++y, out += width)
    web.pending.add(y, to_canvas_bytes(rows[y], out, width));
}

// Hands the page every picture that changed since it was last shown, or rather the rectangle of it
// that did: the game draws its whole frame every tick, but from one tick to the next most of it
// comes out the same, and the browser's cost of a new frame grows with the pixels it takes in.
// The page shows nothing new until the program gives the thread back, so this runs just before it
// does.
void show_changed_pictures() {
  for (auto& [window, web] : web_windows) {
    if (web.picture_changed) {
      web.picture_changed = false;
      if (cairo_surface_t* picture = window_surface(window); picture != nullptr)
        convert_picture(web, picture);
    }
    const Pending shown = web.pending;
    if (shown.right <= shown.left)
      continue;
    web.pending = {};
    veldo_web_show_picture(window, web.rgba.data(), web.width, web.height, shown.left, shown.top,
                           shown.right, shown.bottom);
  }
}

// Everything the page should have before the program stops to wait, then the wait itself.
void give_thread_back(double until_ms) {
  show_changed_pictures();
  veldo_web_keep_script();
  veldo_web_sleep(until_ms);
  last_yield_ms = emscripten_get_now();
}

// ---- Keys --------------------------------------------------------------------------------------

// The window the keyboard talks to: the graphics window, as long as it lives (the log window
// hands its keys to it anyway).
Window keyboard_window() {
  for (const auto& [window, web] : web_windows)
    if (web.fixed)
      return window;
  return web_windows.empty() ? 0 : web_windows.begin()->first;
}

// Every key but Alt and the keys pressed with it is the kit's, as on the desktop; Alt goes to the
// page, which opens the Run menu with Alt+R.
EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void*) {
  const Window window = keyboard_window();
  const std::string key = event->key;
  if (window == 0 || event->altKey || key == "Alt" || key == "AltGraph" || veldo_web_menu_open())
    return EM_FALSE;
  const unsigned code = web_keys::key_code(event->key, event->code);
  if (type == EMSCRIPTEN_EVENT_KEYDOWN)
    post_key_down(window, code, web_keys::key_character(event->key));
  else
    post_message(window, WM_KEYUP, code, 0);
  veldo_web_wake();
  return web_keys::keep_from_browser(event->key, event->code, event->ctrlKey, event->altKey)
             ? EM_TRUE
             : EM_FALSE;
}

// The keys held when the page loses the keyboard come up where it never sees them.
EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*) {
  if (const Window window = keyboard_window(); window != 0) {
    post_message(window, WM_KILLFOCUS, 0, 0);
    veldo_web_wake();
  }
  return EM_FALSE;
}

// ---- The menu model, for the page
// ----------------------------------------------------------------

void append_json_string(std::string* out, const char* text) {
  *out += '"';
  for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte == '"' || byte == '\\') {
      *out += '\\';
      *out += static_cast<char>(byte);
    } else if (byte < 0x20) {
      static const char HEX[] = "0123456789abcdef";
      *out += "\\u00";
      *out += HEX[byte >> 4];
      *out += HEX[byte & 15];
    } else {
      *out += static_cast<char>(byte);
    }
  }
  *out += '"';
}

// The menu and its popups as JSON: [{"text": "&Run", "id": 0, "flags": 16, "items": [...]}, ...].
void describe_menu(Menu menu, int depth, std::string* out) {
  *out += '[';
  const int count = menu_item_count(menu);
  for (int i = 0; i < count; ++i) {
    const MenuItemView view = menu_item(menu, i);
    if (i > 0)
      *out += ',';
    *out += "{\"text\":";
    append_json_string(out, view.text);
    const bool popup = (view.flags & MF_POPUP) != 0;
    *out += ",\"flags\":" + std::to_string(view.flags);
    *out += ",\"id\":" + std::to_string(popup ? 0 : view.id);
    if (popup && depth < 8) {
      *out += ",\"items\":";
      describe_menu(static_cast<Menu>(view.id), depth + 1, out);
    }
    *out += '}';
  }
  *out += ']';
}

// ---- The backend's operations
// --------------------------------------------------------------------

bool web_start_up(char* why, int why_size) {
  if (!veldo_web_start()) {
    std::snprintf(why, static_cast<size_t>(why_size), "the page has no canvas for the program");
    return false;
  }
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_key);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_key);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_blur);
  last_yield_ms = emscripten_get_now();
  return true;
}

void web_reset() {
  timers.clear();
  for (const auto& [window, web] : web_windows)
    veldo_web_window_destroyed(window);
  web_windows.clear();
}

void web_screen_size(int* width, int* height) {
  *width = SCREEN_WIDTH;
  *height = 3 * (LOG_LINES * fixed_font_line_height() + LOG_MARGIN);
}

void web_window_created(Window window, const WindowDesc& desc) {
  WebWindow& web = web_windows[window];
  web.fixed = desc.style == WindowStyle::Fixed;
  veldo_web_window_created(window, web.fixed ? 1 : 0, desc.title, desc.width, desc.height);
  window_scale_changed(window, veldo_web_display_scale());
}

void web_window_shown(Window window, bool visible) {
  if (web_windows.count(window) != 0)
    veldo_web_window_shown(window, visible ? 1 : 0);
}

void web_window_destroyed(Window window) {
  std::erase_if(timers, [window](const Timer& timer) { return timer.window == window; });
  if (web_windows.erase(window) != 0)
    veldo_web_window_destroyed(window);
}

void web_menu_changed(Window window) {
  std::string model;
  const Menu bar = window_menu(window);
  if (bar != 0)
    describe_menu(bar, 0, &model);
  else
    model = "[]";
  veldo_web_set_menu(window, model.c_str());
}

void web_present(Window window) {
  auto found = web_windows.find(window);
  if (found != web_windows.end())
    found->second.picture_changed = true;
}

// The canvas becomes the picture and is converted for the page in the same pass, where it differs
// from the picture (see to_canvas_bytes()). That needs the page's copy to be the picture's, as it
// is unless the picture has a new size or changed otherwise since it was converted (it was
// presented): then the canvas is only copied, and the picture converted whole when the thread is
// given back.
void web_present_canvas(Window window, cairo_surface_t* canvas) {
  cairo_surface_t* picture = window_surface(window);
  auto found = web_windows.find(window);
  if (picture == nullptr || found == web_windows.end())
    return;
  WebWindow& web = found->second;
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  const bool whole = web.picture_changed || web.width != width || web.height != height;
  const SurfaceRows canvas_rows(canvas);
  const SurfaceRows picture_rows(picture);
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = canvas_rows[y];
    uint32_t* copy = picture_rows[y];
    if (whole)
      std::memcpy(copy, row, static_cast<size_t>(width) * sizeof(uint32_t));
    else
      web.pending.add(
          y, to_canvas_bytes(row, web.rgba.data() + static_cast<size_t>(y) * width, width, copy));
  }
  web.picture_changed = whole;
}

// While the Run menu is open the program stands still, as on the desktop: the pumping step that
// finds it open returns only once it has closed. The tick that fell due meanwhile comes once.
void web_poll() {
  if (veldo_web_menu_open()) {
    show_changed_pictures();
    while (veldo_web_menu_open())
      give_thread_back(-1.0);
  }
  post_due_timers();
  if (emscripten_get_now() - last_yield_ms >= YIELD_PERIOD_MS)
    give_thread_back(0.0);
}

void web_wait() {
  for (;;) {
    post_due_timers();
    if (!queue_empty() && !veldo_web_menu_open())
      return;
    give_thread_back(veldo_web_menu_open() ? -1.0 : earliest_deadline());
  }
}

void web_quit_on_signals(bool) {}

} // namespace

const Backend& web_backend() {
  static const Backend backend = {
      .name = "web",
      .start_up = web_start_up,
      .reset = web_reset,
      .screen_size = web_screen_size,
      .window_created = web_window_created,
      .window_shown = web_window_shown,
      .window_destroyed = web_window_destroyed,
      .menu_changed = web_menu_changed,
      .present = web_present,
      .present_canvas = web_present_canvas,
      .set_timer = web_set_timer,
      .kill_timer = web_kill_timer,
      .pause_timer = web_pause_timer,
      .poll = web_poll,
      .wait = web_wait,
      .quit_on_signals = web_quit_on_signals,
      .sound_open = web_sound::open,
      .sound_state = web_sound::state,
      .sound_close = web_sound::close,
  };
  return backend;
}

} // namespace veldo::platform

// ---- What the page calls -----------------------------------------------------------------------

using namespace veldo::platform;

// A menu choice: queued as the desktop queues it.
extern "C" EMSCRIPTEN_KEEPALIVE void veldo_web_post(int window, unsigned message, unsigned wparam,
                                                    int lparam) {
  if (window_desc(window) != nullptr)
    post_message(window, message, wparam, lparam);
}

// The page has `available_width` x `available_height` device pixels of room for the window's
// picture. Returns the scale to show it at, by the shared rule, as large as fits: whole blocks of
// device pixels, and a smoothed picture only when even 1:1 does not fit.
extern "C" EMSCRIPTEN_KEEPALIVE double veldo_web_fit(int window, double available_width,
                                                     double available_height) {
  auto found = web_windows.find(window);
  const WindowDesc* desc = window_desc(window);
  if (found == web_windows.end() || desc == nullptr)
    return 1.0;
  const PictureScale chosen =
      choose_picture_scale(std::numeric_limits<double>::infinity(), desc->width, desc->height,
                           available_width, available_height);
  found->second.shown_scale = chosen.scale;
  return chosen.scale;
}

// A press or a move of a pointer (the mouse, a finger, a pen) over a window's canvas, `device_x`
// and `device_y` device pixels right of and below its top-left corner: queued with the client
// pixel under it, as the desktop queues the mouse's messages. A move off the picture is not the
// window's; a press is always on it (it was, to the page), whatever rounding says.
extern "C" EMSCRIPTEN_KEEPALIVE void
veldo_web_pointer(int window, unsigned message, unsigned wparam, double device_x, double device_y) {
  auto found = web_windows.find(window);
  const Rect client = client_rect(window);
  if (found == web_windows.end() || client.right <= 0 || client.bottom <= 0)
    return;
  int x = picture_pixel(device_x, found->second.shown_scale);
  int y = picture_pixel(device_y, found->second.shown_scale);
  const bool inside = x >= 0 && y >= 0 && x < client.right && y < client.bottom;
  if (message == WM_MOUSEMOVE && !inside)
    return;
  x = std::clamp(x, 0, client.right - 1);
  y = std::clamp(y, 0, client.bottom - 1);
  post_message(window, message, wparam, static_cast<intptr_t>(y) << 16 | x);
}

// The page lost what a window's canvas showed (the browser dropped the canvas's memory): the next
// picture is handed over whole.
extern "C" EMSCRIPTEN_KEEPALIVE void veldo_web_canvas_lost(int window) {
  auto found = web_windows.find(window);
  if (found == web_windows.end())
    return;
  found->second.width = 0;
  found->second.height = 0;
  found->second.picture_changed = true;
}

// The device pixel ratio changed (a zoom, another screen): pictures drawn at the display's scale
// are drawn anew at the new one.
extern "C" EMSCRIPTEN_KEEPALIVE void veldo_web_display_changed() {
  const int scale = veldo_web_display_scale();
  for (const auto& [window, web] : web_windows)
    window_scale_changed(window, scale);
}

// The page is being left: each window is closed as its close box would, and since the program's
// loop will not run again, the kit completes at once what must be kept (a recording).
extern "C" EMSCRIPTEN_KEEPALIVE void veldo_web_leave() {
  for (const auto& [window, web] : web_windows)
    if (web.fixed)
      post_message(window, WM_CLOSE, 0, 0);
  display_closing();
}
