#pragma once

#include <windows.h>
#include <oleacc.h>

#include <optional>
#include <string>
#include <vector>

namespace vesperon::win32 {

// A text a window paints on its own surface, to be read as static text.
struct PaintedText {
    std::wstring name;
    RECT bounds; // in the window's client area
};

// What a window's client object says itself; everything else is its
// standard object's.
struct ClientObjectParts {
    std::optional<std::wstring> name; // its own name
    HWND nameFrom = nullptr;          // or the text of this window, read each time the name is asked for
    std::optional<LONG> role;
    std::vector<PaintedText> texts; // simple elements after its child windows
};

// Active Accessibility's functions that the object needs, from its DLLs.
struct AccessibilityApi {
    decltype(&CreateStdAccessibleObject) createStandard = nullptr;
    decltype(&LresultFromObject) resultFromObject = nullptr;
    decltype(&SysAllocStringLen) allocString = nullptr;
};

// The answer to WM_GETOBJECT with such an object for OBJID_CLIENT; 0 for
// any other object, where Active Accessibility cannot be loaded, or where
// the object cannot be handed out (a failed LresultFromObject): the
// caller's DefWindowProc answers then, with the standard object. The
// functions are loaded at the first request, or given (a seam for tests).
LRESULT AnswerClientObject(HWND window, WPARAM wParam, LPARAM lParam, ClientObjectParts parts);
LRESULT AnswerClientObject(HWND window, WPARAM wParam, LPARAM lParam, ClientObjectParts parts,
                           const AccessibilityApi& api);

} // namespace vesperon::win32
