#pragma once

#include "CountdownWindow.h"
#include "DesktopNotices.h"

namespace vesperon::qt {

// Where the platform cannot keep the countdown window above the other
// windows (Qt 6.4 on Wayland), the countdown may open behind the window
// the user works in: its sentence then goes out beside it as a critical
// desktop notice too, which the desktop shows above everything until it is
// answered. Elsewhere nothing changes. Both must outlive the tie.
void NoticeBesideCountdown(CountdownWindow& countdown, DesktopNotices& notices);

} // namespace vesperon::qt
