#pragma once

#include <windows.h>

#include <string>

namespace vesperon::win32 {

// Gives a control the name a screen reader announces for it. The control
// answers Active Accessibility's request for its client object with the
// standard object of its class, named `name`: everything else (role,
// value, state, place) stays the system's. For the controls whose caption
// is not their name, such as fields and pickers, whose labels are painted
// by their parent and so cannot lend them their text.
void SetAccessibleName(HWND control, std::wstring name);

} // namespace vesperon::win32
