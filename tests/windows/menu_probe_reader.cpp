// The part of menu_probe that runs inside the program it reads: loaded there, it writes a report of
// the process's visible top-level windows, their client sizes and their menus, to
// %TEMP%\veldo-menu-probe-PID.txt (under a temporary name, renamed when complete), and unloads.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HMODULE self = nullptr;

std::string utf8(const wchar_t* text) {
  std::string result;
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    if (*c == L'\t')
      result += "\\t";
    else if (*c < 0x80)
      result += static_cast<char>(*c);
    else
      result += '?';
  }
  return result;
}

void report_menu(std::FILE* out, HMENU menu, const char* kind, int depth) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    wchar_t text[256] = L"";
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 255;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) {
      std::fprintf(out, "unreadable\n");
    } else if ((info.fType & MFT_SEPARATOR) != 0) {
      std::fprintf(out, "separator\n");
    } else {
      std::fprintf(out, "%s %s%s%s%s\n", kind, utf8(text).c_str(),
                   info.hSubMenu != nullptr ? " [popup]" : "",
                   (info.fState & MFS_GRAYED) != 0 ? " [greyed]" : "",
                   (info.fState & MFS_CHECKED) != 0 ? " [checked]" : "");
      if (info.hSubMenu != nullptr && depth < 4)
        report_menu(out, info.hSubMenu, "entry", depth + 1);
    }
  }
}

BOOL CALLBACK report_window(HWND window, LPARAM data) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  if (process_id != GetCurrentProcessId() || !IsWindowVisible(window))
    return TRUE;
  auto* out = reinterpret_cast<std::FILE*>(data);
  wchar_t title[256] = L"";
  GetWindowTextW(window, title, 256);
  RECT client;
  GetClientRect(window, &client);
  std::fprintf(out, "window %s\nclient %ldx%ld\n", utf8(title).c_str(), client.right,
               client.bottom);
  if (HMENU menu = GetMenu(window))
    report_menu(out, menu, "menu", 0);
  return TRUE;
}

DWORD WINAPI write_report(void*) {
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  const std::wstring report = std::wstring(temporary) + L"veldo-menu-probe-" +
                              std::to_wstring(GetCurrentProcessId()) + L".txt";
  const std::wstring partial = report + L".part";
  if (std::FILE* out = _wfopen(partial.c_str(), L"w")) {
    EnumWindows(report_window, reinterpret_cast<LPARAM>(out));
    std::fclose(out);
    MoveFileExW(partial.c_str(), report.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  FreeLibraryAndExitThread(self, 0);
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    self = instance;
    // Nothing that may wait for the loader runs here: the report is written on a thread of its own.
    if (HANDLE thread = CreateThread(nullptr, 0, write_report, nullptr, 0, nullptr))
      CloseHandle(thread);
  }
  return TRUE;
}
