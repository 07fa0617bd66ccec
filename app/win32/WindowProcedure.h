#pragma once

// What every window of the program shares, written once: how a window
// reaches its C++ object, its class, its colours and the focus it keeps.
// The windows are plain windows of controls, not dialog boxes, so that the
// program has the layout table's places and fonts to the pixel; what a
// dialog box would do for them (the button-face colours, the focus given
// back on activation) they do here.
#include <windows.h>

namespace vesperon::win32 {

// The window procedure of every window class of the program: a window
// hands its messages to the C++ object given as the last argument of
// CreateWindowEx, kept in the window's user data. Messages before that
// (and after Detach) go to the default procedure.
template <typename Owner, LRESULT (Owner::*Handle)(HWND, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (owner == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return (owner->*Handle)(window, message, wParam, lParam);
}

// Stops a window handing its messages to its object, before the object goes.
inline void Detach(HWND window) {
    if (window != nullptr) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

// Registers a window class; registering it again, for a second object of
// the same kind, fails harmlessly.
inline void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HBRUSH background = nullptr) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

// The program's windows lie on the colour of a button face: their class
// background, the background themed buttons ask their parent for
// (WM_PRINTCLIENT), and the colours of the statics and buttons on them
// (WM_CTLCOLORSTATIC, WM_CTLCOLORBTN). Text on it is in the button text
// colour, the one every colour scheme pairs with the button face (a
// high-contrast scheme may give the window's text the button face's
// colour).
inline HBRUSH ButtonFaceBackground() {
    return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
}

inline void FillButtonFace(HWND window, HDC dc) {
    RECT bounds{};
    GetClientRect(window, &bounds);
    FillRect(dc, &bounds, GetSysColorBrush(COLOR_BTNFACE));
}

inline COLORREF ButtonFaceTextColour() {
    return GetSysColor(COLOR_BTNTEXT);
}

inline LRESULT ButtonFaceColours(HDC dc) {
    SetTextColor(dc, ButtonFaceTextColour());
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

// A top-level window's news of new system colours, for every control
// beneath it (its children's children too): the common controls keep the
// colours they paint with and take new ones only from this message, which
// the system sends to top-level windows alone. For WM_SYSCOLORCHANGE.
inline void ForwardToControls(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } forwarded{message, wParam, lParam};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            const auto* forward = reinterpret_cast<const Message*>(data);
            SendMessageW(child, forward->message, forward->wParam, forward->lParam);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&forwarded));
}

// The focus a window of controls had when it was deactivated, given back
// when it is activated again, as a dialog box does; for WM_ACTIVATE.
// Where none was kept, `orFirstTabStop` gives the first control of the tab
// order. Returns whether it set the focus: the message is handled then.
class KeptFocus {
public:
    bool OnActivate(HWND window, WPARAM activation, bool orFirstTabStop = false) {
        if (LOWORD(activation) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(window, focus)) kept_ = focus;
            return false;
        }
        HWND focus = kept_ != nullptr && IsWindow(kept_) ? kept_ : nullptr;
        if (focus == nullptr && orFirstTabStop) focus = GetNextDlgTabItem(window, nullptr, FALSE);
        if (focus == nullptr) return false;
        SetFocus(focus);
        return true;
    }

private:
    HWND kept_ = nullptr;
};

} // namespace vesperon::win32
