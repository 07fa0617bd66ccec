#pragma once

#include <windows.h>

namespace vesperon::win32 {

// The scale of the screens, for a program that is aware of each monitor's
// own: the system's functions for a dpi where Windows has them (Windows 10
// from its 1607 update), the system-wide dpi where it has not (there the
// manifest's fallback makes the program aware of that dpi alone).

// The system-wide dpi, the screen's at sign-in.
int ScreenDpi();
// The dpi of the monitor a window is on.
int WindowDpi(HWND window);
// A system metric (SM_CXSMICON, ...) at a dpi.
int SystemMetricForDpi(int index, int dpi);
// The window rectangle for a client rectangle, with the frame of a dpi.
void AdjustFrameForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);
// Sizes a window so its client area is exactly width x height, whatever
// its frame, keeping its top-left corner.
void FitClientArea(HWND window, int width, int height);

} // namespace vesperon::win32
