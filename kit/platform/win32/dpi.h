// The system's DPI: how many device pixels Windows gives an inch on the monitor under a window
// (96 is 1:1). A program that says it knows about DPI is told the monitor's own and draws in
// device pixels; one that does not is shown stretched by Windows, blurred. The programs say so in
// their manifest, and the kit says so again at start, for a program built without one.
#pragma once

#include <windows.h>

namespace veldo::platform {

// The DPI at which a picture is shown 1:1.
constexpr unsigned BASE_DPI = 96;

// Declares the process aware of each monitor's DPI (per-monitor v2 where Windows has it, the
// first per-monitor awareness on Windows 8.1, the system's DPI before that). What the program's
// manifest declared stands. Every call is looked up when it runs, so the program still starts on a
// Windows without it.
void declare_dpi_aware();

// The DPI of the monitor the window is on, as the window knows it.
unsigned dpi_of_window(HWND hwnd);

// The system's DPI: the one Windows sizes the screen's metrics, menus and frames by.
unsigned system_dpi();

} // namespace veldo::platform
