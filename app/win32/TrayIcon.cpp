// The notification-area icon speaks to the shell through one seam
// (IShellNotify), so the tests record what it asks. Its messages come to a
// hidden top-level window of its own: a message-only window would miss the
// shell's "TaskbarCreated" broadcast, after which the icon must be added
// again. A program started with the session often comes before the
// taskbar, and the shell refuses its icon: the program goes on without
// one, offers it again on a short timer for a while, and adds it when the
// taskbar announces itself. A click is a press and a release of the left
// button, so a double click does not count as two.
#include "TrayIcon.h"

#include "Win32Services.h"
#include "WindowProcedure.h"

#include <algorithm>

namespace vesperon::win32 {
namespace {

constexpr wchar_t kTrayWindowClass[] = L"VesperonTrayIcon";
constexpr UINT_PTR kRetryTimer = 1;

// Copies as much of a text as a fixed buffer holds with its terminator,
// never half of a surrogate pair.
template <std::size_t N>
void CopyTruncated(std::wstring_view text, wchar_t (&buffer)[N]) {
    std::size_t length = std::min(text.size(), N - 1);
    if (length < text.size() && length > 0 && IS_HIGH_SURROGATE(text[length - 1])) --length;
    std::copy_n(text.begin(), length, buffer);
    buffer[length] = L'\0';
}

} // namespace

TrayIcon::TrayIcon(HINSTANCE instance, IShellNotify& shell, HICON icon, std::wstring hint,
                   std::function<void()> onClick, TrayRetry retry)
    : shell_(shell), icon_(icon), hint_(std::move(hint)), onClick_(std::move(onClick)), retry_(retry),
      taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {
    RegisterWindowClass(instance, kTrayWindowClass, &WindowProcedure<TrayIcon, &TrayIcon::Handle>);
    // A top-level window (never shown): message-only windows miss broadcasts.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kTrayWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              instance, this);
    Offer();
}

TrayIcon::~TrayIcon() {
    StopRetrying();
    NOTIFYICONDATAW data = Data();
    shell_.NotifyIcon(NIM_DELETE, data);
    Detach(window_);
    DestroyWindow(window_);
}

NOTIFYICONDATAW TrayIcon::Data() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window_;
    data.uID = kIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = icon_;
    const std::size_t length = std::min(hint_.size(), std::size(data.szTip) - 1);
    std::copy_n(hint_.begin(), length, data.szTip);
    return data;
}

void TrayIcon::SetHint(std::wstring hint) {
    hint_ = std::move(hint);
    NOTIFYICONDATAW data = Data();
    shell_.NotifyIcon(NIM_MODIFY, data);
}

void TrayIcon::ShowBalloon(std::wstring_view text, bool warning) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window_;
    data.uID = kIconId;
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = warning ? NIIF_WARNING : NIIF_INFO;
    CopyTruncated(text, data.szInfo);
    static_assert(std::size(kApplicationTitle) <= std::size(data.szInfoTitle));
    std::ranges::copy(kApplicationTitle, data.szInfoTitle);
    shell_.NotifyIcon(NIM_MODIFY, data);
}

void TrayIcon::HideBalloon() {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window_;
    data.uID = kIconId;
    data.uFlags = NIF_INFO; // with no text: the balloon shown goes
    shell_.NotifyIcon(NIM_MODIFY, data);
}

void TrayIcon::Offer() {
    if (Add()) {
        StopRetrying();
    } else {
        StartRetrying();
    }
}

bool TrayIcon::Add() {
    NOTIFYICONDATAW data = Data();
    docked_ = shell_.NotifyIcon(NIM_ADD, data);
    return docked_;
}

// A refusal is never reported: the program works without its icon.
void TrayIcon::StartRetrying() {
    retriesLeft_ = retry_.attempts;
    if (retriesLeft_ > 0) SetTimer(window_, kRetryTimer, retry_.intervalMs, nullptr);
}

void TrayIcon::StopRetrying() {
    retriesLeft_ = 0;
    KillTimer(window_, kRetryTimer);
}

void TrayIcon::OnMouse(UINT mouseMessage) {
    switch (mouseMessage) {
    case WM_LBUTTONDOWN:
        pressed_ = true;
        break;
    case WM_LBUTTONUP:
        if (pressed_) {
            pressed_ = false;
            if (onClick_) onClick_();
        }
        break;
    case WM_LBUTTONDBLCLK:
        // The second press of a double click starts no click.
        pressed_ = false;
        break;
    default:
        break;
    }
}

LRESULT TrayIcon::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCallbackMessage && wParam == kIconId) {
        OnMouse(LOWORD(static_cast<DWORD>(lParam)));
        return 0;
    }
    if (message == taskbarCreated_) {
        // A taskbar came, or came back without our icon.
        Offer();
        return 0;
    }
    if (message == WM_TIMER && wParam == kRetryTimer) {
        // (A tick posted before the timer was stopped finds nothing to do.)
        if (retriesLeft_ > 0 && (Add() || --retriesLeft_ == 0)) StopRetrying();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace vesperon::win32
