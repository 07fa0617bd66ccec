// The last countdown's window is made with the main window, hidden, and is
// shown and hidden by the model from then on; it is not destroyed while
// the program runs, so every countdown finds it ready. It is shown without
// activation, since the user may be typing elsewhere when the last minute
// starts, and it ignores its owner's minimising, since the warning stays
// on screen whatever the main window does. A window that takes no focus is
// not read out by a screen reader, so the window is an alert to assistive
// technology: its client object has the alert's role and the sentence as
// its name (a screen reader ignores an alert event from an object of
// another role), each showing raises EVENT_SYSTEM_ALERT on it, and each
// new sentence a name change.
#include "CountdownWindow.h"

#include "Accessibility.h"
#include "Dpi.h"
#include "Win32Text.h"
#include "WindowProcedure.h"

#include <commctrl.h>

#include <algorithm>

namespace vesperon::win32 {
namespace {

using layout::ControlKind;

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOPMOST | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
constexpr int kFirstControlId = 100; // clear of IDOK and IDCANCEL, which the dialog keys send

} // namespace

CountdownWindow::CountdownWindow(HINSTANCE instance, TForm2& form, HWND owner, int dpi, IconCache& icons)
    : form_(form), dpi_(dpi > 0 ? dpi : ScreenDpi()), icons_(icons), fonts_(std::make_unique<FontCache>(dpi_)),
      className_(Widen(layout::kCountdownWindow.className)) {
    RegisterWindowClass(instance, className_.c_str(), &WindowProcedure<CountdownWindow, &CountdownWindow::Handle>,
                        ButtonFaceBackground());
    const SIZE frame = FrameSizeAt(dpi_);
    window_ = CreateWindowExW(kExStyle, className_.c_str(), Widen(form_.CountdownWindow.Caption()).c_str(), kStyle, 0,
                              0, frame.cx, frame.cy, owner, nullptr, instance, this);
    FitClientArea(window_, Scale(layout::kCountdownWindow.clientWidth), Scale(layout::kCountdownWindow.clientHeight));
    const IconCache::Icons shown = icons_.For(dpi_);
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(shown.big));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(shown.little));
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_->For(layout::kCountdownWindow.font)), FALSE);

    const auto rows = layout::CountdownControls();
    controls_.reserve(rows.size());
    for (const layout::ControlRow& row : rows) {
        controls_.push_back({&row, &form_.CountdownControl(row), nullptr, row.visible});
    }
    // Windows stack in tab order, the order the dialog keys follow.
    for (const layout::ControlRow* row : layout::CountdownInTabOrder()) {
        Realised& control = controls_[layout::CountdownIndexOf(*row)];
        Create(control, instance, fonts_->For(row->font));
    }
    if (dpi <= 0 && WindowDpi(window_) != dpi_) Rescale(WindowDpi(window_));

    for (Realised& control : controls_) {
        control.model->SetChangedObserver([this, &control] { Mirror(control); });
        Mirror(control);
    }
    form_.CountdownWindow.SetChangedObserver([this] { MirrorShown(); });
    MirrorShown();
}

CountdownWindow::~CountdownWindow() {
    form_.CountdownWindow.SetChangedObserver({});
    for (Realised& control : controls_) control.model->SetChangedObserver({});
    if (window_ != nullptr) {
        Detach(window_);
        DestroyWindow(window_);
    }
}

int CountdownWindow::Scale(int designPixels) const noexcept {
    return layout::Scaled(designPixels, dpi_);
}

SIZE CountdownWindow::FrameSizeAt(int dpi) const {
    RECT frame{0, 0, layout::Scaled(layout::kCountdownWindow.clientWidth, dpi),
               layout::Scaled(layout::kCountdownWindow.clientHeight, dpi)};
    AdjustFrameForDpi(frame, kStyle, kExStyle, dpi);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

// As the main window does (MainWindowScale.cpp): the design's numbers
// scaled once more, the new fonts given before the old go.
void CountdownWindow::Rescale(int dpi) {
    if (window_ == nullptr || dpi <= 0) return;
    auto fonts = std::make_unique<FontCache>(dpi);
    dpi_ = dpi;
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts->For(layout::kCountdownWindow.font)), FALSE);
    for (Realised& control : controls_) {
        const layout::ControlRow& row = *control.row;
        SetWindowPos(control.handle, nullptr, Scale(row.left), Scale(row.top), Scale(row.width), Scale(row.height),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(control.handle, WM_SETFONT, reinterpret_cast<WPARAM>(fonts->For(row.font)), TRUE);
    }
    fonts_ = std::move(fonts);
    const IconCache::Icons shown = icons_.For(dpi);
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(shown.big));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(shown.little));
    FitClientArea(window_, Scale(layout::kCountdownWindow.clientWidth), Scale(layout::kCountdownWindow.clientHeight));
}

void CountdownWindow::OnDpiChanged(int dpi, const RECT& suggested) {
    Rescale(dpi);
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    FitClientArea(window_, Scale(layout::kCountdownWindow.clientWidth), Scale(layout::kCountdownWindow.clientHeight));
}

void CountdownWindow::Create(Realised& control, HINSTANCE instance, HFONT font) {
    const layout::ControlRow& row = *control.row;
    const auto id = static_cast<INT_PTR>(kFirstControlId + (&control - controls_.data()));
    DWORD style = WS_CHILD | WS_GROUP;
    if (control.visible) style |= WS_VISIBLE;
    if (row.tabStop) style |= WS_TABSTOP;
    const wchar_t* windowClass = WC_BUTTONW;
    if (row.kind == ControlKind::Label) {
        // A static of its own, whose text is also its name to a screen reader.
        windowClass = WC_STATICW;
        style |= SS_LEFT | SS_NOPREFIX;
    } else {
        style |= BS_PUSHBUTTON;
    }
    control.handle = CreateWindowExW(0, windowClass, Widen(row.caption).c_str(), style, Scale(row.left),
                                     Scale(row.top), Scale(row.width), Scale(row.height), window_,
                                     reinterpret_cast<HMENU>(id), instance, nullptr);
    SendMessageW(control.handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

HWND CountdownWindow::ControlHandle(std::string_view name) const {
    const auto found = std::ranges::find(controls_, name, [](const Realised& control) { return control.row->name; });
    return found == controls_.end() ? nullptr : found->handle;
}

void CountdownWindow::Mirror(Realised& control) {
    if (control.handle == nullptr) return;
    if (const auto* label = dynamic_cast<const TLabel*>(control.model)) {
        const std::wstring text = Widen(label->Caption());
        if (WindowText(control.handle) != text) {
            SetWindowTextW(control.handle, text.c_str());
            if (IsWindowVisible(window_)) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window_, OBJID_CLIENT, CHILDID_SELF);
        }
    }
    const bool visible = control.model->Visible();
    if (visible != control.visible) {
        control.visible = visible;
        ShowWindow(control.handle, visible ? SW_SHOWNA : SW_HIDE);
    }
}

// Shown afresh in the middle of the screen, above the others, and without
// activation: the keys the user is typing go on to where they were going.
void CountdownWindow::MirrorShown() {
    if (window_ == nullptr) return;
    const bool shown = form_.CountdownWindow.Visible();
    if (shown == (IsWindowVisible(window_) != FALSE)) return;
    if (shown) {
        const RECT place = CentredOnScreen();
        SetWindowPos(window_, HWND_TOPMOST, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        NotifyWinEvent(EVENT_SYSTEM_ALERT, window_, OBJID_CLIENT, CHILDID_SELF);
    } else {
        ShowWindow(window_, SW_HIDE);
    }
}

RECT CountdownWindow::CentredOnScreen() const {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT bounds{};
    GetWindowRect(window_, &bounds);
    const RECT& area = monitor.rcWork;
    const LONG width = bounds.right - bounds.left;
    const LONG height = bounds.bottom - bounds.top;
    const LONG left = area.left + (area.right - area.left - width) / 2;
    const LONG top = area.top + (area.bottom - area.top - height) / 2;
    return RECT{left, top, left + width, top + height};
}

void CountdownWindow::Click(HWND button) {
    const auto found = std::ranges::find(controls_, button, &Realised::handle);
    if (found != controls_.end() && found->row->kind == ControlKind::Button) form_.Input(*found->model, user::Click{});
}

LRESULT CountdownWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        if (window_ == nullptr) window_ = window;
        break;
    case WM_COMMAND:
        if (lParam != 0) {
            if (HIWORD(wParam) == BN_CLICKED) Click(reinterpret_cast<HWND>(lParam));
        } else if (LOWORD(wParam) == IDCANCEL) {
            // Escape, from the dialog keys: as the close box.
            form_.Input(form_.CountdownWindow, user::CloseBox{});
        } else if (LOWORD(wParam) == IDOK) {
            // Enter, from the dialog keys: the button with the focus.
            Click(GetFocus());
        }
        return 0;
    case WM_CLOSE:
        // The close box (and Alt+F4) means Cancel; the model hides the
        // window, which stays for the next countdown.
        form_.Input(form_.CountdownWindow, user::CloseBox{});
        return 0;
    case WM_SHOWWINDOW:
        // The system hides an owner's windows when it is minimised: this one
        // stays until the model takes it away.
        if (lParam == SW_PARENTCLOSING || lParam == SW_PARENTOPENING) return 0;
        break;
    case WM_ACTIVATE:
        // Taken to the front by the user (a click, Alt+Tab): the keys go to
        // its buttons, starting at the first in tab order.
        if (focus_.OnActivate(window_, wParam, true)) return 0;
        break;
    case WM_PRINTCLIENT:
        // Themed buttons ask their parent for the background they lie on.
        if ((lParam & PRF_ERASEBKGND) != 0) FillButtonFace(window, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_GETOBJECT:
        if (const LRESULT answer = AlertObject(window, wParam, lParam, ControlHandle("CountdownLabel")); answer != 0) {
            return answer;
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return ButtonFaceColours(reinterpret_cast<HDC>(wParam));
    case WM_SYSCOLORCHANGE:
        ForwardToControls(window, message, wParam, lParam);
        return 0;
    case WM_GETDPISCALEDSIZE:
        *reinterpret_cast<SIZE*>(lParam) = FrameSizeAt(static_cast<int>(LOWORD(wParam)));
        return TRUE;
    case WM_DPICHANGED:
        OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_NCDESTROY:
        // Its owner went first and took it along.
        window_ = nullptr;
        for (Realised& control : controls_) control.handle = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace vesperon::win32
