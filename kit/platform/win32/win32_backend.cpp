// The Windows backend: native windows of registered classes, the menu bar, timers and input,
// through the Windows API.
//
// The shared part of the platform layer owns the queue, the window records, the menu model, the
// timers' bookkeeping and every picture; this backend only makes the native windows, shows what
// the shared part drew, and turns what Windows reports into queued messages. Its window procedure
// appends to the queue, marks a window for repainting or (for a new client size) resizes its
// picture; it never calls into the kit's logic, except when Windows is ending the session and the
// program will not run its loop again.
//
// poll() takes what the thread's Windows queue holds with PeekMessage, TranslateMessage and
// DispatchMessage without waiting; wait() sleeps in MsgWaitForMultipleObjectsEx until Windows
// has a message (a timer's WM_TIMER among them) or a console's Ctrl+C wakes it, so an idle program
// uses no processor time. While the user holds a menu open or drags a window, Windows runs its
// own loop inside DispatchMessage, and the program stands still, as it always has there.
//
// The program is aware of each monitor's DPI (dpi.h): Windows gives it device pixels, and the
// backend shows each window's picture at a whole scale of them, chosen by the shared rule
// (scale.h): the canvas's pixels as blocks, the log's text drawn at the scale. Everything the
// shared part sees (client sizes, mouse positions, the screen's size) is in client pixels, each
// `scale` device pixels wide.
//
// The sound output is winmm's waveOut device, fed from a thread of its own (wave_sound.cpp).
//
// The platform layer's message numbers, flags and key codes are the Windows ones, so the shared
// header comes first and <windows.h> redefines the same names with the same values as macros.
#include "../backend.h"
#include "../scale.h"
#include "dpi.h"
#include "wave_sound.h"

#include <windows.h>
// After <windows.h>, which they need.
#include <mmsystem.h>
#include <windowsx.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace veldo::platform {
namespace {

// The icon the programs carry as their first resource (see the build's resource script); a
// program of the kit's users without one gets Windows's default.
constexpr int PROGRAM_ICON = 1;

struct NativeWindow {
  HWND hwnd = nullptr;
  bool fixed = false;
  // A fixed window's client area keeps this size (in client pixels) whatever its menu bar takes.
  int fixed_width = 0;
  int fixed_height = 0;
  // Whether the picture is one of canvas pixels, shown in blocks (or drawn at the display's
  // scale), and the window's scale: device pixels per client pixel.
  PictureScaling scaling = PictureScaling::Blocks;
  int scale = 1;
  // The client size (in client pixels) last reported to the shared part; changes are reported
  // only once the native window is made and its frame fitted.
  int client_width = 0;
  int client_height = 0;
  bool settling = true;
  // The native menu bar and the structure of the model it was built from: a change of check
  // marks or greyed states is applied in place, a change of structure builds it anew.
  HMENU menu_bar = nullptr;
  std::string menu_shape;
  struct Entry {
    HMENU menu;
    UINT position;
    Menu model;
    int index;
  };
  std::vector<Entry> entries;
};

std::map<Window, NativeWindow> native_windows;
HINSTANCE instance = nullptr;
// Set by the console's Ctrl+C handler to wake a program that waits.
HANDLE wake_event = nullptr;

NativeWindow* find_native(Window window) {
  auto found = native_windows.find(window);
  return found == native_windows.end() ? nullptr : &found->second;
}

Window window_of(HWND hwnd) {
  return static_cast<Window>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// UTF-8 (the kit's texts) to UTF-16 (the Windows API's).
std::wstring wide(const char* text) {
  if (text == nullptr || *text == '\0')
    return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (length <= 0) {
    // Not UTF-8: each byte is its Latin-1 character, as the kit's text takes it.
    std::wstring latin1;
    for (const char* c = text; *c != '\0'; ++c)
      latin1 += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return latin1;
  }
  std::wstring result(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), length);
  result.resize(static_cast<size_t>(length - 1));
  return result;
}

// ---- Timers ------------------------------------------------------------------------------------

// A timer keeps its first start and period and falls due on the deadlines start + n * period,
// skipping any it missed, so that a late tick never makes the following ones late as well, and so
// that after a pause it falls due on its old schedule. A Windows timer counts its period from when
// it went off, which lets the ticks drift later and later; so the native timer is armed anew for
// the next deadline every time it goes off, and stopped while paused.
struct Timer {
  int64_t start_us = 0;
  int64_t period_us = 0;
  int64_t due_us = 0;
  bool paused = false;
};

std::map<std::pair<Window, int>, Timer> timers;

int64_t now_us() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart / frequency.QuadPart * 1000000 +
         counter.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

// Arms the native timer for the timer's first deadline after now (Windows waits at least
// USER_TIMER_MINIMUM, 10 ms).
void arm(HWND hwnd, int id, Timer& timer) {
  const int64_t now = now_us();
  timer.due_us = timer.start_us + ((now - timer.start_us) / timer.period_us + 1) * timer.period_us;
  const int64_t wait_ms = std::max<int64_t>(USER_TIMER_MINIMUM, (timer.due_us - now + 999) / 1000);
  SetTimer(hwnd, static_cast<UINT_PTR>(id), static_cast<UINT>(wait_ms), nullptr);
}

void native_set_timer(Window window, int id, int period_ms) {
  NativeWindow* native = find_native(window);
  if (native == nullptr)
    return;
  Timer& timer = timers[{window, id}];
  timer.start_us = now_us();
  timer.period_us = static_cast<int64_t>(period_ms) * 1000;
  timer.paused = false;
  arm(native->hwnd, id, timer);
}

void native_kill_timer(Window window, int id) {
  if (NativeWindow* native = find_native(window))
    KillTimer(native->hwnd, static_cast<UINT_PTR>(id));
  timers.erase({window, id});
}

void native_pause_timer(Window window, int id, bool paused) {
  NativeWindow* native = find_native(window);
  auto found = timers.find({window, id});
  if (native == nullptr || found == timers.end() || found->second.paused == paused)
    return;
  found->second.paused = paused;
  if (paused)
    KillTimer(native->hwnd, static_cast<UINT_PTR>(id));
  else
    arm(native->hwnd, id, found->second);
}

// A native timer went off: its message is queued (coalesced), and the timer is armed for its next
// deadline. One that went off before its deadline (it never should) is only armed again.
void timer_fired(Window window, HWND hwnd, UINT_PTR id) {
  auto found = timers.find({window, static_cast<int>(id)});
  if (found == timers.end()) {
    KillTimer(hwnd, id);
    return;
  }
  Timer& timer = found->second;
  if (timer.paused)
    return;
  const bool due = now_us() + 1000 >= timer.due_us;
  arm(hwnd, static_cast<int>(id), timer);
  if (due)
    post_timer_message(window, static_cast<int>(id));
}

// ---- The display's scale -----------------------------------------------------------------------

constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();

// The whole scale the shared rule gives a picture of width x height client pixels at `dpi` (or at
// VELDO_SCALE, when that asks for one) in room_width x room_height device pixels; 1 where even
// 1:1 does not fit, since Windows shrinks no window.
int whole_scale(unsigned dpi, int width, int height, double room_width, double room_height) {
  const int requested = requested_scale();
  const double wanted = requested != 0 ? requested : static_cast<double>(dpi) / BASE_DPI;
  const PictureScale shown = choose_picture_scale(wanted, width, height, room_width, room_height);
  return shown.filter == ScaleFilter::Nearest ? static_cast<int>(shown.scale) : 1;
}

// The screen's scale, that of the system's DPI: the screen's size and the windows' places are
// measured in its client pixels. Windows changes the system's DPI only for a new session.
int screen_scale() {
  static const int scale = whole_scale(system_dpi(), 1, 1, UNBOUNDED, UNBOUNDED);
  return scale;
}

// The window's scale on the monitor it is on, whose DPI is `dpi`. The log's text is drawn at the
// whole scale nearest the DPI's. The canvas is shown at the nearest one that fits the monitor's
// work area with the window's frame and menu bar around it (150% makes 2 where there is room
// for twice the canvas, 1 where there is not). VELDO_SCALE asks for its scale on any screen.
int scale_on_monitor(const NativeWindow& native, unsigned dpi) {
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  if (native.scaling == PictureScaling::Display || requested_scale() != 0 ||
      !GetMonitorInfoW(MonitorFromWindow(native.hwnd, MONITOR_DEFAULTTONEAREST), &monitor))
    return whole_scale(dpi, 1, 1, UNBOUNDED, UNBOUNDED);
  RECT frame;
  RECT client;
  GetWindowRect(native.hwnd, &frame);
  GetClientRect(native.hwnd, &client);
  const LONG room_width = (monitor.rcWork.right - monitor.rcWork.left) -
                          ((frame.right - frame.left) - (client.right - client.left));
  const LONG room_height = (monitor.rcWork.bottom - monitor.rcWork.top) -
                           ((frame.bottom - frame.top) - (client.bottom - client.top));
  return whole_scale(dpi, native.fixed_width, native.fixed_height, room_width, room_height);
}

// Takes the window's scale at `dpi`: a picture drawn at the display's scale is made anew at it.
void take_scale(Window window, NativeWindow* native, unsigned dpi) {
  native->scale = scale_on_monitor(*native, dpi);
  window_scale_changed(window, native->scale);
}

// ---- Pictures ----------------------------------------------------------------------------------

// Copies the window's picture into its client area. Cairo's RGB24 pixels are 32-bit words of
// 0xXXRRGGBB, which is what a top-down 32-bit DIB holds. A picture of canvas pixels at a scale
// above 1 is stretched to whole blocks with COLORONCOLOR, which keeps one source pixel's colour
// for each device pixel (no smoothing); a picture drawn at the display's scale is copied as it
// is. The client area beyond the picture (for a moment, while a resize is under way) shows the
// class background.
void paint_picture(Window window, const NativeWindow& native, HDC dc, const RECT& area) {
  const uint32_t background = window_background(window);
  int width = 0;
  int height = 0;
  if (cairo_surface_t* picture = window_surface(window)) {
    cairo_surface_flush(picture);
    const int picture_width = cairo_image_surface_get_width(picture);
    const int picture_height = cairo_image_surface_get_height(picture);
    const int blocks = native.scaling == PictureScaling::Blocks ? native.scale : 1;
    width = picture_width * blocks;
    height = picture_height * blocks;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = cairo_image_surface_get_stride(picture) / 4;
    info.bmiHeader.biHeight = -picture_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (blocks == 1) {
      SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                        static_cast<UINT>(height), cairo_image_surface_get_data(picture), &info,
                        DIB_RGB_COLORS);
    } else {
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchDIBits(dc, 0, 0, width, height, 0, 0, picture_width, picture_height,
                    cairo_image_surface_get_data(picture), &info, DIB_RGB_COLORS, SRCCOPY);
    }
  }
  HBRUSH brush =
      CreateSolidBrush(RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF));
  if (area.right > width) {
    RECT right = {std::max<LONG>(area.left, width), area.top, area.right, area.bottom};
    FillRect(dc, &right, brush);
  }
  if (area.bottom > height) {
    RECT below = {area.left, std::max<LONG>(area.top, height), std::min<LONG>(area.right, width),
                  area.bottom};
    FillRect(dc, &below, brush);
  }
  DeleteObject(brush);
}

// ---- Menus -------------------------------------------------------------------------------------

// The structure of a menu (and its popups): what decides whether the native menus can be kept.
void describe_menu(Menu menu, int depth, std::string* shape) {
  const int count = menu_item_count(menu);
  for (int i = 0; i < count; ++i) {
    const MenuItemView view = menu_item(menu, i);
    *shape += std::to_string(view.flags & (MF_POPUP | MF_SEPARATOR)) + ":" +
              std::to_string(view.id) + ":" + (view.text ? view.text : "") + "\n";
    if ((view.flags & MF_POPUP) != 0 && depth < 8) {
      *shape += "{\n";
      describe_menu(static_cast<Menu>(view.id), depth + 1, shape);
      *shape += "}\n";
    }
  }
}

// The model's flags are the native ones: MF_GRAYED, MF_CHECKED, MF_POPUP and MF_SEPARATOR. The
// texts are native too: '&' marks the access key and the shortcut follows a tab, which Windows
// shows right-aligned. Only the shortcut is shown: the kit acts on the Ctrl keys itself.
void build_menu(NativeWindow* native, HMENU handle, Menu menu, int depth) {
  const int count = menu_item_count(menu);
  for (int i = 0; i < count; ++i) {
    const MenuItemView view = menu_item(menu, i);
    const UINT position = static_cast<UINT>(GetMenuItemCount(handle));
    if ((view.flags & MF_SEPARATOR) != 0) {
      AppendMenuW(handle, MF_SEPARATOR, 0, nullptr);
    } else if ((view.flags & MF_POPUP) != 0) {
      HMENU popup = CreatePopupMenu();
      if (depth < 8)
        build_menu(native, popup, static_cast<Menu>(view.id), depth + 1);
      AppendMenuW(handle, MF_POPUP | (view.flags & MF_GRAYED), reinterpret_cast<UINT_PTR>(popup),
                  wide(view.text).c_str());
    } else {
      AppendMenuW(handle, MF_STRING | (view.flags & (MF_GRAYED | MF_CHECKED)),
                  static_cast<UINT_PTR>(view.id), wide(view.text).c_str());
    }
    native->entries.push_back({handle, position, menu, i});
  }
}

// Reports the client area's size, in client pixels, to the shared part when it has changed. The
// few device pixels of a sizeable window that make no whole client pixel at its scale are the
// last client pixel's.
void report_client_size(Window window, NativeWindow* native) {
  RECT client;
  GetClientRect(native->hwnd, &client);
  const int width = (client.right + native->scale - 1) / native->scale;
  const int height = (client.bottom + native->scale - 1) / native->scale;
  if (width == native->client_width && height == native->client_height)
    return;
  native->client_width = width;
  native->client_height = height;
  window_resized(window, width, height);
  InvalidateRect(native->hwnd, nullptr, FALSE);
}

// Sizes a fixed window's frame so that its client area, below the menu bar, has its size at its
// scale. The menu bar's height is known only once it is there (a long one wraps).
void fit_fixed_frame(NativeWindow* native) {
  const int width = native->fixed_width * native->scale;
  const int height = native->fixed_height * native->scale;
  RECT client;
  GetClientRect(native->hwnd, &client);
  if (client.right == width && client.bottom == height)
    return;
  RECT frame;
  GetWindowRect(native->hwnd, &frame);
  SetWindowPos(native->hwnd, nullptr, 0, 0, frame.right - frame.left + width - client.right,
               frame.bottom - frame.top + height - client.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void update_menu_bar(Window window) {
  NativeWindow* native = find_native(window);
  if (native == nullptr)
    return;
  const Menu bar = window_menu(window);
  std::string shape;
  if (bar != 0)
    describe_menu(bar, 0, &shape);
  if (native->menu_bar != nullptr && shape == native->menu_shape) {
    for (const NativeWindow::Entry& entry : native->entries) {
      const MenuItemView view = menu_item(entry.model, entry.index);
      if ((view.flags & MF_SEPARATOR) != 0)
        continue;
      EnableMenuItem(entry.menu, entry.position,
                     MF_BYPOSITION | ((view.flags & MF_GRAYED) != 0 ? MF_GRAYED : MF_ENABLED));
      if ((view.flags & MF_POPUP) == 0)
        CheckMenuItem(entry.menu, entry.position,
                      MF_BYPOSITION | ((view.flags & MF_CHECKED) != 0 ? MF_CHECKED : MF_UNCHECKED));
    }
  } else {
    HMENU old_bar = native->menu_bar;
    native->menu_bar = nullptr;
    native->entries.clear();
    native->menu_shape = shape;
    if (bar != 0) {
      native->menu_bar = CreateMenu();
      build_menu(native, native->menu_bar, bar, 0);
    }
    const bool settling = native->settling;
    native->settling = true;
    SetMenu(native->hwnd, native->menu_bar);
    if (old_bar != nullptr)
      DestroyMenu(old_bar);
    if (native->fixed)
      fit_fixed_frame(native);
    native->settling = settling;
    if (!settling)
      report_client_size(window, native);
  }
  DrawMenuBar(native->hwnd);
}

// ---- Input -------------------------------------------------------------------------------------

// A mouse message's position parameter: the client pixel under the pointer (Windows gives the
// device pixel), its column in the low 16 bits, its row in the high 16, both unsigned.
intptr_t position_of(LPARAM lparam, int scale) {
  const auto x =
      static_cast<uintptr_t>(std::clamp(picture_pixel(GET_X_LPARAM(lparam), scale), 0, 65535));
  const auto y =
      static_cast<uintptr_t>(std::clamp(picture_pixel(GET_Y_LPARAM(lparam), scale), 0, 65535));
  return static_cast<intptr_t>(y << 16 | x);
}

// The buttons and keys held, as the mouse messages carry them (the extra buttons are not the
// kit's).
uintptr_t held_of(WPARAM wparam) {
  return wparam & (MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON);
}

// The character a key-down yields: TranslateMessage() has queued it right behind the key-down as
// WM_CHAR (a dead key's WM_DEADCHAR yields none). Its Unicode character when that fits in 8 bits,
// 0 otherwise.
unsigned character_of_key_down(HWND hwnd) {
  MSG next;
  if (PeekMessageW(&next, hwnd, WM_CHAR, WM_DEADCHAR, PM_NOREMOVE) == 0)
    return 0;
  PeekMessageW(&next, hwnd, next.message, next.message, PM_REMOVE);
  if (next.message != WM_CHAR || next.wParam >= 256)
    return 0;
  return static_cast<unsigned>(next.wParam);
}

// ---- The window procedure ----------------------------------------------------------------------

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  const Window window = window_of(hwnd);
  NativeWindow* native = find_native(window);
  if (native == nullptr || native->hwnd != hwnd)
    return DefWindowProcW(hwnd, message, wparam, lparam);

  switch (message) {
  case WM_PAINT: {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    paint_picture(window, *native, dc, paint.rcPaint);
    EndPaint(hwnd, &paint);
    return 0;
  }
  case WM_ERASEBKGND:
    // The paint covers every pixel; erasing first would only flicker.
    return 1;
  case WM_SIZE:
    // A minimised window keeps its picture and the program its origin.
    if (wparam != SIZE_MINIMIZED && !native->settling)
      report_client_size(window, native);
    return 0;
  case WM_DPICHANGED: {
    // The window was moved to a monitor of another DPI, or the monitor's DPI changed: it takes
    // the rectangle Windows suggests there and the scale of the new DPI, and a fixed window then
    // fits its frame to the canvas at that scale.
    const auto* suggested = reinterpret_cast<const RECT*>(lparam);
    native->settling = true;
    SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    take_scale(window, native, LOWORD(wparam));
    if (native->fixed)
      fit_fixed_frame(native);
    native->settling = false;
    report_client_size(window, native);
    InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
  }
  case WM_TIMER:
    timer_fired(window, hwnd, wparam);
    return 0;
  case WM_KEYDOWN:
    post_key_down(window, static_cast<unsigned>(wparam), character_of_key_down(hwnd));
    return 0;
  case WM_KEYUP:
    post_message(window, WM_KEYUP, wparam, 0);
    return 0;
  case WM_CHAR:
    // A character with no key-down of its own (typed through an input method, or Alt and the
    // keypad) is none of the kit's.
    return 0;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
    post_message(window, message, held_of(wparam), position_of(lparam, native->scale));
    return 0;
  case WM_MOUSEMOVE:
    post_message(window, WM_MOUSEMOVE, held_of(wparam), position_of(lparam, native->scale));
    return 0;
  case WM_COMMAND:
    // Only the menu's commands: no window of the kit has controls or accelerators.
    if (HIWORD(wparam) == 0 && lparam == 0)
      post_message(window, WM_COMMAND, LOWORD(wparam), 0);
    return 0;
  case WM_CLOSE:
    // The close box queues WM_CLOSE for the window's procedure, whose default handling destroys
    // the window through the shared part.
    post_message(window, WM_CLOSE, 0, 0);
    return 0;
  case WM_QUERYENDSESSION:
    return TRUE;
  case WM_ENDSESSION:
    // The user is logging off or Windows is shutting down: once this returns, the process may be
    // ended at any moment. Each window is closed as its close box would, and since the program's
    // loop may not run again, the kit completes at once what must be kept (a recording).
    if (wparam != FALSE) {
      post_message(window, WM_CLOSE, 0, 0);
      display_closing();
    }
    return 0;
  default:
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

// ---- Console control ---------------------------------------------------------------------------

// Windows calls this on a thread of its own for Ctrl+C and Ctrl+Break in the console the program
// was started from, and when that console is closed. The quit is noted (as a signal would note it)
// and the waiting program woken; a closing console ends the process once this returns, so it
// waits for the program to end through the kit's close first.
BOOL WINAPI on_console_control(DWORD event) {
  switch (event) {
  case CTRL_C_EVENT:
  case CTRL_BREAK_EVENT:
    note_quit_signal();
    SetEvent(wake_event);
    return TRUE;
  case CTRL_CLOSE_EVENT:
  case CTRL_LOGOFF_EVENT:
  case CTRL_SHUTDOWN_EVENT:
    note_quit_signal();
    SetEvent(wake_event);
    Sleep(5000);
    return TRUE;
  default:
    return FALSE;
  }
}

// ---- The console a program with windows was started from --------------------------------------

// Windows gives a program with windows (built for the GUI subsystem) no console, even when it was
// started from one, so its messages (--help, the kit's, VELDO_LOG=stderr) would go nowhere and
// Ctrl+C there would not reach it. Before the program's main runs, it joins the console of the
// program that started it, if that has one: what it writes appears there (unless it was redirected
// elsewhere), and Ctrl+C there reaches on_console_control() once the kit is open. Started from
// Explorer or the Start menu, it has no such console and nothing changes.
struct ParentConsole {
  ParentConsole() {
    if (GetConsoleWindow() != nullptr || !AttachConsole(ATTACH_PARENT_PROCESS))
      return;
    reopen(STD_OUTPUT_HANDLE, stdout);
    reopen(STD_ERROR_HANDLE, stderr);
  }
  // A stream that leads nowhere is pointed at the console.
  static void reopen(DWORD which, std::FILE* stream) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
        GetFileType(handle) != FILE_TYPE_UNKNOWN)
      return;
    if (std::freopen("CONOUT$", "w", stream) != nullptr)
      std::setvbuf(stream, nullptr, stream == stderr ? _IONBF : _IOLBF, BUFSIZ);
  }
};
const ParentConsole parent_console;

// ---- The backend's operations
// --------------------------------------------------------------------

const wchar_t* const PROBE_CLASS = L"VeldoProbe";

bool native_start_up(char* why, int why_size) {
  instance = GetModuleHandleW(nullptr);
  // Before the first window: a window keeps the awareness it was made with.
  declare_dpi_aware();
  wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Windows's timers tick at 64 a second unless a program asks for finer ones; the kit's 25 ms
  // tick needs them.
  timeBeginPeriod(1);
  // A window can be made only where there is a desktop to show it on (not in a service's session,
  // nor under Wine without a display).
  WNDCLASSEXW probe_class = {};
  probe_class.cbSize = sizeof probe_class;
  probe_class.lpfnWndProc = DefWindowProcW;
  probe_class.hInstance = instance;
  probe_class.lpszClassName = PROBE_CLASS;
  RegisterClassExW(&probe_class);
  HWND probe = CreateWindowExW(0, PROBE_CLASS, L"", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr,
                               instance, nullptr);
  if (probe == nullptr) {
    std::snprintf(why, static_cast<size_t>(why_size),
                  "cannot open a window: there is no desktop (Windows error %lu)", GetLastError());
    return false;
  }
  DestroyWindow(probe);
  return true;
}

void native_reset() {
  for (auto& [window, native] : native_windows) {
    SetWindowLongPtrW(native.hwnd, GWLP_USERDATA, 0);
    DestroyWindow(native.hwnd);
    if (native.menu_bar != nullptr)
      DestroyMenu(native.menu_bar);
  }
  native_windows.clear();
  timers.clear();
}

void native_screen_size(int* width, int* height) {
  *width = GetSystemMetrics(SM_CXSCREEN) / screen_scale();
  *height = GetSystemMetrics(SM_CYSCREEN) / screen_scale();
}

// The native class of the shared part's class: the same name, redrawn whole on a size change,
// with the program's icon.
void register_native_class(const std::wstring& name) {
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(instance, name.c_str(), &existing))
    return;
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(PROGRAM_ICON));
  if (window_class.hIcon == nullptr)
    window_class.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));   // IDI_APPLICATION
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
  window_class.lpszClassName = name.c_str();
  RegisterClassExW(&window_class);
}

void native_window_created(Window window, const WindowDesc& desc) {
  NativeWindow& native = native_windows[window];
  native.fixed = desc.style == WindowStyle::Fixed;
  const std::wstring class_name = wide(desc.class_name);
  register_native_class(class_name);

  // A fixed window has a title bar with its close box (and a minimise box, as Windows users
  // expect), no sizing border; its size is that of its client area below the menu bar. A sizeable
  // window's rectangle is its outer one, frame included.
  const DWORD style =
      native.fixed ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX : WS_OVERLAPPEDWINDOW;
  native.fixed_width = desc.width;
  native.fixed_height = desc.height;
  native.scaling = desc.scaling;
  native.client_width = desc.width;
  native.client_height = desc.height;
  // Placed in the screen's client pixels; a fixed window is fitted to its own scale once it is
  // on its monitor.
  const int place = screen_scale();
  RECT outer = {desc.x * place, desc.y * place, (desc.x + desc.width) * place,
                (desc.y + desc.height) * place};
  if (native.fixed)
    AdjustWindowRectEx(&outer, style, FALSE, 0);
  native.hwnd =
      CreateWindowExW(0, class_name.c_str(), wide(desc.title).c_str(), style, desc.x * place,
                      desc.y * place, outer.right - outer.left, outer.bottom - outer.top, nullptr,
                      nullptr, instance, reinterpret_cast<LPVOID>(static_cast<intptr_t>(window)));
  if (native.hwnd == nullptr) {
    std::fprintf(stderr, "veldo: cannot create the window \"%s\" (Windows error %lu)\n", desc.title,
                 GetLastError());
    std::exit(1);
  }
  update_menu_bar(window);
  // The scale is taken on the monitor the window is on, with its menu bar in its frame.
  take_scale(window, &native, dpi_of_window(native.hwnd));
  if (native.fixed)
    fit_fixed_frame(&native);
  native.settling = false;
  report_client_size(window, &native);
}

void native_window_shown(Window window, bool visible) {
  if (NativeWindow* native = find_native(window))
    ShowWindow(native->hwnd, visible ? SW_SHOWNORMAL : SW_HIDE);
}

void native_window_destroyed(Window window) {
  NativeWindow* native = find_native(window);
  if (native == nullptr)
    return;
  for (auto found = timers.begin(); found != timers.end();)
    found = found->first.first == window ? timers.erase(found) : std::next(found);
  HWND hwnd = native->hwnd;
  HMENU menu_bar = native->menu_bar;
  native_windows.erase(window);
  DestroyWindow(hwnd);
  if (menu_bar != nullptr)
    DestroyMenu(menu_bar);
}

void native_menu_changed(Window window) {
  update_menu_bar(window);
}

// The picture is copied to the screen when Windows next asks for a paint, which it does once its
// queue holds nothing else: several changes in one pumping step make one copy.
void native_present(Window window) {
  if (NativeWindow* native = find_native(window))
    InvalidateRect(native->hwnd, nullptr, FALSE);
}

// Every message Windows holds for the thread, but never an unbounded loop. Only a key-down is
// translated (its character is taken with it), and a system key-down, so that Alt and the menu's
// access key open the menu.
void native_poll() {
  MSG message;
  for (int taken = 0; taken < 256 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++taken) {
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN)
      TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void native_wait() {
  while (queue_empty()) {
    native_poll();
    if (!queue_empty())
      return;
    MsgWaitForMultipleObjectsEx(1, &wake_event, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

void native_quit_on_signals(bool on) {
  SetConsoleCtrlHandler(on_console_control, on ? TRUE : FALSE);
}

} // namespace

const Backend& win32_backend() {
  static const Backend backend = {
      .name = "win32",
      .start_up = native_start_up,
      .reset = native_reset,
      .screen_size = native_screen_size,
      .window_created = native_window_created,
      .window_shown = native_window_shown,
      .window_destroyed = native_window_destroyed,
      .menu_changed = native_menu_changed,
      .present = native_present,
      .present_canvas = nullptr,
      .set_timer = native_set_timer,
      .kill_timer = native_kill_timer,
      .pause_timer = native_pause_timer,
      .poll = native_poll,
      .wait = native_wait,
      .quit_on_signals = native_quit_on_signals,
      .sound_open = wave_sound::open,
      .sound_state = wave_sound::state,
      .sound_close = wave_sound::close,
  };
  return backend;
}

} // namespace veldo::platform
