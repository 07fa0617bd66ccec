#pragma once

#include "AccessibleClient.h"

#include <windows.h>

#include <string>
#include <vector>

namespace vesperon::win32 {

// Gives a control the name a screen reader announces for it. The control
// answers Active Accessibility's request for its client object with the
// standard object of its class, named `name`: everything else (role,
// value, state, place) stays the system's. For the controls whose caption
// is not their name, such as fields and pickers, whose labels are painted
// by their parent and so cannot lend them their text. Active
// Accessibility's DLLs are loaded at the first such request, so a program
// that no screen reader asks neither imports nor loads them.
void SetAccessibleName(HWND control, std::wstring name);

// The answer to WM_GETOBJECT for a window that paints texts of its own:
// its standard client object, with the texts as static text elements
// after its child windows. 0 for any other object than the client, which
// DefWindowProc then answers.
LRESULT ClientObjectWithTexts(HWND window, WPARAM wParam, LPARAM lParam, std::vector<PaintedText> texts);

// The answer to WM_GETOBJECT for a window that is an alert (a warning that
// takes no focus): its client object has the alert's role, which a screen
// reader speaks when the window raises EVENT_SYSTEM_ALERT, and is named
// with the text `sentence` shows at the moment it is read; its children
// stay the standard object's. 0 for any other object than the client.
LRESULT AlertObject(HWND window, WPARAM wParam, LPARAM lParam, HWND sentence);

} // namespace vesperon::win32
