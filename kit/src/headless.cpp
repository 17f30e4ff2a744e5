// The kit's test and replay interface to the headless platform (veldo/headless.h): input queued as
// the desktop queues it, the virtual clock, and what a test can observe of the kit and its windows.
// It sits above the platform layer, beside the rest of the kit, and drives the headless backend
// through its clock controls.
#include "veldo/headless.h"

#include "../platform/headless/headless_backend.h"
#include "keys.h"
#include "kit_internal.h"
#include "veldo/kit.h"

#include <cairo.h>

#include <cctype>

namespace veldo::headless {

namespace {

// Collects every log line the kit reports after reset(), plus an optional listener that is called
// with each line as it arrives.
struct Observed {
  std::vector<std::string> log_lines;
  std::function<void(const std::string&)> log_listener;
};

// reset() empties this and installs observe_log_line as the kit's log observer, so lines are only
// collected from the first reset() on.
Observed observed;

// The line is stored before the listener runs, so the listener sees it already included in
// log_lines().
void observe_log_line(const char* line) {
  observed.log_lines.emplace_back(line);
  if (observed.log_listener)
    observed.log_listener(observed.log_lines.back());
}

// Out-of-range coordinates or a missing surface give 0, which cannot be told apart from a black
// pixel.
uint32_t surface_pixel(cairo_surface_t* surface, int x, int y) {
  if (surface == nullptr || x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
      y >= cairo_image_surface_get_height(surface))
    return 0;
  // Flushing makes drawing that is still pending visible in the surface's memory before the pixel
  // is read.
  cairo_surface_flush(surface);
  // Rows are located by the stride, not by width times 4, because a row may be padded past its
  // pixels.
  const unsigned char* row = cairo_image_surface_get_data(surface) +
                             static_cast<size_t>(y) * cairo_image_surface_get_stride(surface);
  // Only the low 24 bits are kept; the top byte, which is alpha in cairo's 32-bit formats, is
  // dropped.
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// A character's key code is its upper case. Both 'a' and 'A' give 65, and a non-letter such as '1'
// keeps its own value, 49.
unsigned key_code_of(char character) {
  return static_cast<unsigned>(std::toupper(static_cast<unsigned char>(character)));
}

// Key input goes to one of the kit's two windows: the log window or the graphics window.
platform::Window key_target(bool in_log_window) {
  return in_log_window ? kit.log_window : kit.graphics_window;
}

// A mouse message's position parameter: the column in the low 16 bits, the row in the high 16.
intptr_t client_position(int px, int py) {
  // For example, (10, 20) packs to (20 << 16) | 10 = 1310730. A negative coordinate keeps only its
  // low 16 bits, so -1 becomes 0xFFFF.
  return static_cast<intptr_t>(((static_cast<uintptr_t>(py) & 0xFFFF) << 16) |
                               (static_cast<uintptr_t>(px) & 0xFFFF));
}

// Returns the first popup found on the graphics window's menu bar, or 0 if there is none. A popup
// item's id carries the popup menu's handle.
platform::Menu run_popup() {
  platform::Menu bar = platform::window_menu(kit.graphics_window);
  for (int i = 0; i < platform::menu_item_count(bar); ++i) {
    platform::MenuItemView item = platform::menu_item(bar, i);
    if ((item.flags & platform::MF_POPUP) != 0)
      return static_cast<platform::Menu>(item.id);
  }
  return 0;
}

} // namespace

// The platform is reset on both sides of selecting the backend, so that both the previously active
// backend and the newly selected headless one start clean. Only after that are the kit's state and
// the observed log lines reset.
void reset() {
  platform::reset();
  platform::select_backend("headless");
  platform::reset();
  kit_reset_state();
  observed.log_lines.clear();
  observed.log_listener = nullptr;
  kit_set_log_observer(observe_log_line);
}

void click(int px, int py) {
  // Only the button-down message is posted; no button-up follows.
  platform::post_message(kit.graphics_window, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON,
                         client_position(px, py));
}

void right_click(int px, int py) {
  platform::post_message(kit.graphics_window, platform::WM_RBUTTONDOWN, platform::MK_RBUTTON,
                         client_position(px, py));
}

void middle_click(int px, int py) {
  platform::post_message(kit.graphics_window, platform::WM_MBUTTONDOWN, platform::MK_MBUTTON,
                         client_position(px, py));
}

void mouse_move(int px, int py) {
  // A wParam of 0 means no mouse button is held during the move.
  platform::post_message(kit.graphics_window, platform::WM_MOUSEMOVE, 0, client_position(px, py));
}

void key_down(unsigned key_code, unsigned character, bool in_log_window) {
  // The key code and the typed character travel together, so both the held-key tracking and
  // character input see this one press.
  platform::post_key_down(key_target(in_log_window), key_code, character);
}

void key_up(unsigned key_code, bool in_log_window) {
  platform::post_message(key_target(in_log_window), platform::WM_KEYUP, key_code, 1);
}

void type(char character, bool in_log_window) {
  // Typing 'a' sends key 65 with character 97. Typing 'A' sends the same key 65 with character 65,
  // and no Shift key is pressed for it.
  unsigned key_code = key_code_of(character);
  key_down(key_code, static_cast<unsigned char>(character), in_log_window);
  key_up(key_code, in_log_window);
}

void ctrl_shortcut(char letter, bool in_log_window) {
  unsigned key_code = key_code_of(letter);
  // With Ctrl down a letter yields its control character (Ctrl+A is 1), as on the desktop.
  key_down(platform::VK_CONTROL, 0, in_log_window);
  // Ctrl goes down before the letter and comes up after it, so the letter is seen while Ctrl is
  // held. For example, 'c' gives 67 & 0x1F = 3.
  key_down(key_code, key_code & 0x1F, in_log_window);
  key_up(key_code, in_log_window);
  key_up(platform::VK_CONTROL, in_log_window);
}

void special_key_down(int key, bool in_log_window) {
  // A value that special_key() does not know is silently ignored.
  if (const SpecialKey* special = special_key(key))
    key_down(special->platform_code, special->character, in_log_window);
}

void special_key_up(int key, bool in_log_window) {
  if (const SpecialKey* special = special_key(key))
    key_up(special->platform_code, in_log_window);
}

void press_special_key(int key, bool in_log_window) {
  special_key_down(key, in_log_window);
  special_key_up(key, in_log_window);
}

void lose_focus(bool in_log_window) {
  platform::post_message(key_target(in_log_window), platform::WM_KILLFOCUS, 0, 0);
}

void choose_menu(int id) {
  // This acts as if the menu item with this id had been chosen; the id is carried in wParam.
  platform::post_message(kit.graphics_window, platform::WM_COMMAND, static_cast<uintptr_t>(id), 0);
}

void close_graphics_window() {
  // The window is destroyed directly rather than through a posted message.
  platform::destroy_window(kit.graphics_window);
}

void resize_graphics_client(int width, int height) {
  platform::window_resized_now(kit.graphics_window, width, height);
}

void resize_log_client(int width, int height) {
  platform::window_resized_now(kit.log_window, width, height);
}

void set_display_scale(int scale) {
  // Both windows are given the same scale.
  platform::window_scale_changed(kit.graphics_window, scale);
  platform::window_scale_changed(kit.log_window, scale);
}

void advance_clock(int milliseconds) {
  platform::headless_clock::advance(milliseconds);
}

int64_t clock_ms() {
  return platform::headless_clock::now_ms();
}

void set_idle_handler(std::function<void()> handler) {
  platform::headless_clock::set_idle_handler(std::move(handler));
}

int tick_period_ms() {
  // Reads the period of the kit's tick timer, TICK_TIMER_ID on the graphics window, from the
  // headless clock.
  return platform::headless_clock::timer_period_ms(kit.graphics_window, TICK_TIMER_ID);
}

bool tick_timer_paused() {
  return platform::headless_clock::timer_paused(kit.graphics_window, TICK_TIMER_ID);
}

int stall_quits() {
  return platform::headless_clock::stall_quits();
}

void set_sound_listener(std::function<void(const int16_t* frames, int count)> listener) {
  platform::headless_clock::set_sound_listener(std::move(listener));
}

uint32_t canvas_pixel(int x, int y) {
  return surface_pixel(platform::canvas_surface(), x, y);
}

uint32_t graphics_window_pixel(int x, int y) {
  return surface_pixel(platform::window_surface(kit.graphics_window), x, y);
}

uint32_t log_window_pixel(int x, int y) {
  return surface_pixel(platform::window_surface(kit.log_window), x, y);
}

int log_window_width() {
  // The client rectangle's right edge is taken as the width, and its bottom edge as the height.
  return platform::client_rect(kit.log_window).right;
}

int log_window_height() {
  return platform::client_rect(kit.log_window).bottom;
}

const std::vector<std::string>& log_lines() {
  return observed.log_lines;
}

void clear_log_lines() {
  observed.log_lines.clear();
}

void set_log_listener(std::function<void(const std::string&)> listener) {
  observed.log_listener = std::move(listener);
}

// Only the first popup on the menu bar is listed. Its text goes into *title when title is
// non-null. Separators are listed with id 0.
std::vector<MenuEntry> run_menu(std::string* title) {
  std::vector<MenuEntry> entries;
  platform::Menu bar = platform::window_menu(kit.graphics_window);
  platform::Menu popup = 0;
  for (int i = 0; i < platform::menu_item_count(bar) && popup == 0; ++i) {
    platform::MenuItemView item = platform::menu_item(bar, i);
    if ((item.flags & platform::MF_POPUP) != 0) {
      popup = static_cast<platform::Menu>(item.id);
      if (title != nullptr)
        *title = item.text;
    }
  }
  for (int i = 0; i < platform::menu_item_count(popup); ++i) {
    platform::MenuItemView item = platform::menu_item(popup, i);
    bool separator = (item.flags & platform::MF_SEPARATOR) != 0;
    entries.push_back(MenuEntry{item.text, separator ? 0 : static_cast<int>(item.id),
                                (item.flags & platform::MF_CHECKED) != 0,
                                (item.flags & platform::MF_GRAYED) != 0, separator});
  }
  return entries;
}

bool menu_checked(int id) {
  // Separators are skipped. An id that is not found gives false, the same answer as an unchecked
  // item.
  platform::Menu popup = run_popup();
  for (int i = 0; i < platform::menu_item_count(popup); ++i) {
    platform::MenuItemView item = platform::menu_item(popup, i);
    if ((item.flags & platform::MF_SEPARATOR) == 0 && item.id == static_cast<uintptr_t>(id))
      return (item.flags & platform::MF_CHECKED) != 0;
  }
  return false;
}

bool log_window_visible() {
  return platform::window_visible(kit.log_window);
}

bool graphics_window_visible() {
  return platform::window_visible(kit.graphics_window);
}

int registered_class_count() {
  return platform::registered_class_count();
}

int canvas_copy_count() {
  return platform::canvas_copy_count();
}

// Returns false when there is no canvas or no path; otherwise the result follows cairo's write
// status.
bool save_canvas_png(const char* path) {
  cairo_surface_t* canvas = platform::canvas_surface();
  if (canvas == nullptr || path == nullptr)
    return false;
  return cairo_surface_write_to_png(canvas, path) == CAIRO_STATUS_SUCCESS;
}

} // namespace veldo::headless
