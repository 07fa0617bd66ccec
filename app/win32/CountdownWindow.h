#pragma once

#include "FontCache.h"
#include "IconCache.h"
#include "Layout.h"
#include "TForm2.h"
#include "WindowProcedure.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesperon::win32 {

// The last countdown before the action: a small window of its own, owned
// by the main window (which stays enabled) and above every other window,
// realising the countdown's layout table with native controls: the
// sentence a static and the two answers push buttons, which a screen
// reader reads as they are. It mirrors the model: it appears, centred on
// the primary screen, when the model shows it, without taking the
// keyboard from the program the user is typing in (a screen reader is
// told it came, as an alert), and stays until the model hides it,
// whatever the main window does; its sentence follows the model's. Its buttons, its close box and Escape go to the
// model, which hides it.
//
// Not a tool window: a tool window has neither a taskbar button nor a
// place in Alt+Tab, and since this one never takes the focus by itself,
// those are how a keyboard user reaches its buttons (WS_EX_APPWINDOW gives
// them to it although it is owned). It also keeps a caption of the usual
// size, like any other dialog.
class CountdownWindow {
public:
    // At dpi, or at the dpi of the monitor it is on (0); its places, fonts
    // and icons follow the monitor's scale from then on.
    CountdownWindow(HINSTANCE instance, TForm2& form, HWND owner, int dpi, IconCache& icons);
    ~CountdownWindow();
    CountdownWindow(const CountdownWindow&) = delete;
    CountdownWindow& operator=(const CountdownWindow&) = delete;

    HWND Handle() const noexcept { return window_; }
    // The native control of a row of the countdown's table, nullptr for
    // an unknown name.
    HWND ControlHandle(std::string_view name) const;

private:
    struct Realised {
        const layout::ControlRow* row = nullptr;
        TControl* model = nullptr;
        HWND handle = nullptr;
        bool visible = false;
    };

    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Create(Realised& control, HINSTANCE instance, HFONT font);
    // Every place, font and icon from the design's numbers at a dpi.
    void Rescale(int dpi);
    void OnDpiChanged(int dpi, const RECT& suggested);
    SIZE FrameSizeAt(int dpi) const;
    int Scale(int designPixels) const noexcept;
    void MirrorShown();
    void Mirror(Realised& control);
    void Click(HWND button);
    RECT CentredOnScreen() const;

    TForm2& form_;
    int dpi_;
    IconCache& icons_;
    std::unique_ptr<FontCache> fonts_;
    std::wstring className_;
    HWND window_ = nullptr;
    std::vector<Realised> controls_; // beside the countdown table's rows
    KeptFocus focus_;
};

} // namespace vesperon::win32
