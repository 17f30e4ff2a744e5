// Reads the native windows of a running program of the kit as Windows shows them, for the tests of
// real windows under Wine: a window's client size and its menu bar, each entry in order with its
// text (a tab shown as \t), and whether it is a popup, greyed or checked.
//
//   menu_probe TITLE
//
// prints, for the visible top-level window with exactly that title:
//
//   client WIDTHxHEIGHT
//   menu TEXT [popup] [greyed] [checked]     (an entry of the menu bar)
//   entry TEXT [greyed] [checked]            (an entry of its popup, after it)
//   separator
//
// and exits 0; 1 when there is no such window or it cannot be read. A menu can be read only by the
// process it belongs to (Wine gives another process nothing), so the probe has the program load
// menu_probe_reader.dll, from beside the probe, which writes what it reads into a file that the
// probe then prints.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::wstring wide(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring result(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), length);
  result.resize(static_cast<size_t>(length > 0 ? length - 1 : 0));
  return result;
}

// Loads the reader into the process and waits for it to have written its report.
bool run_reader(DWORD process_id, const std::wstring& reader, const std::wstring& report) {
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, process_id);
  if (process == nullptr)
    return false;
  const SIZE_T bytes = (reader.size() + 1) * sizeof(wchar_t);
  void* remote = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
  bool done =
      remote != nullptr && WriteProcessMemory(process, remote, reader.c_str(), bytes, nullptr);
  HANDLE thread = nullptr;
  if (done) {
    // LoadLibraryW is at the same address in every process of a session.
    auto* load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    thread = CreateRemoteThread(process, nullptr, 0, load, remote, 0, nullptr);
    done = thread != nullptr;
  }
  if (thread != nullptr) {
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
  }
  // The reader reads on a thread of its own and renames its report into place when complete.
  done = done && [&] {
    for (int tries = 0; tries < 200; ++tries) {
      if (GetFileAttributesW(report.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
      Sleep(50);
    }
    return false;
  }();
  if (remote != nullptr)
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return done;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: menu_probe TITLE\n");
    return 2;
  }
  const std::wstring title = wide(argv[1]);
  HWND window = FindWindowW(nullptr, title.c_str());
  if (window == nullptr || !IsWindowVisible(window))
    return 1;
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);

  wchar_t here[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, here, MAX_PATH);
  std::wstring reader(here, length);
  reader = reader.substr(0, reader.find_last_of(L"\\/") + 1) + L"menu_probe_reader.dll";
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  const std::wstring report =
      std::wstring(temporary) + L"veldo-menu-probe-" + std::to_wstring(process_id) + L".txt";
  DeleteFileW(report.c_str());
  if (!run_reader(process_id, reader, report)) {
    std::fprintf(stderr, "menu_probe: the program's menus could not be read\n");
    return 1;
  }

  // The report holds every visible window of the program: "window TITLE", then its lines.
  std::ifstream in(report.c_str());
  std::string line;
  bool ours = false;
  bool found = false;
  while (std::getline(in, line)) {
    if (line.rfind("window ", 0) == 0) {
      ours = line.substr(7) == argv[1];
      found = found || ours;
    } else if (ours) {
      std::printf("%s\n", line.c_str());
    }
  }
  in.close();
  DeleteFileW(report.c_str());
  return found ? 0 : 1;
}
