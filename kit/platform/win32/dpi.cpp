// The system's DPI, through the calls each Windows version added for it, looked up at run time.
#include "dpi.h"

namespace veldo::platform {

namespace {

// A function of a system library, or nullptr where this Windows has none. The system's own folder
// is the only one searched for a library that is not loaded yet.
template <typename Function> Function system_function(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  if (module == nullptr)
    module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr)
    return nullptr;
  // Through the type of no arguments, which converts to and from every function type.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Windows 10 1703: SetProcessDpiAwarenessContext and its contexts, which are fixed handles.
using SetContext = BOOL(WINAPI*)(HANDLE);
const HANDLE PER_MONITOR_V2 = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4));
const HANDLE PER_MONITOR = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-3));
// Windows 8.1: SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE) and GetDpiForMonitor's
// effective DPI.
using SetAwareness = HRESULT(WINAPI*)(int);
constexpr int PROCESS_PER_MONITOR = 2;
using MonitorDpi = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int EFFECTIVE_DPI = 0;
// Windows 10 1607: GetDpiForWindow. Vista: SetProcessDPIAware.
using WindowDpi = UINT(WINAPI*)(HWND);
using SetAware = BOOL(WINAPI*)();

// The DPI a device context is drawn at: the system's, for the screen's.
unsigned dpi_of_screen() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr)
    ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : BASE_DPI;
}

} // namespace

void declare_dpi_aware() {
  if (const auto set_context =
          system_function<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    // Refused as "access denied" when the manifest has declared the awareness already.
    if (!set_context(PER_MONITOR_V2) && GetLastError() != ERROR_ACCESS_DENIED)
      set_context(PER_MONITOR);
    return;
  }
  if (const auto set_awareness =
          system_function<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness")) {
    set_awareness(PROCESS_PER_MONITOR);
    return;
  }
  if (const auto set_aware = system_function<SetAware>(L"user32.dll", "SetProcessDPIAware"))
    set_aware();
}

unsigned dpi_of_window(HWND hwnd) {
  static const auto window_dpi = system_function<WindowDpi>(L"user32.dll", "GetDpiForWindow");
  if (window_dpi != nullptr) {
    if (const UINT dpi = window_dpi(hwnd); dpi > 0)
      return dpi;
  }
  static const auto monitor_dpi = system_function<MonitorDpi>(L"shcore.dll", "GetDpiForMonitor");
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (monitor_dpi != nullptr &&
      SUCCEEDED(monitor_dpi(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), EFFECTIVE_DPI,
                            &dpi_x, &dpi_y)) &&
      dpi_x > 0)
    return dpi_x;
  return dpi_of_screen();
}

unsigned system_dpi() {
  return dpi_of_screen();
}

} // namespace veldo::platform
