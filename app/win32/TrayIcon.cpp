// The notification-area icon speaks to the shell through one seam
// (IShellNotify), so the tests record what it asks. Its messages come to a
// hidden top-level window of its own: a message-only window would miss the
// shell's "TaskbarCreated" broadcast, after which the icon must be added
// again. A program started with the session often comes before the
// taskbar, and the shell refuses its icon: the program goes on without
// one, offers it again on a short timer for a while, and adds it whenever
// the taskbar announces itself, however late. A program run as
// administrator lets that broadcast and the icon's messages through the
// privilege isolation that would otherwise drop them.
//
// Explorer also announces a taskbar when it kept the icons (a new display
// scale, docking, a remote-desktop connection), and an add may time out
// although the icon went in: the add then fails as a duplicate. So a
// refused add is followed by NIM_MODIFY, which succeeds exactly when the
// icon is there, and the version is asked for again. (Deleting the icon
// before each add would serve too, but the icon would leave its place
// among the others and take a balloon shown along.)
//
// The icon asks for the shell's version 4, whose messages say what the
// user chose, by the mouse or by the keyboard: NIN_SELECT (a click) and
// NIN_KEYSELECT (Space or Enter on the icon) are clicks. They come packed
// differently from the older ones: the event and the icon in lParam, the
// pointer in wParam; each message is read as it is packed, so the icon
// answers whatever the program believes of the shell. A double click
// brings a second NIN_SELECT on its second release, which is not a click:
// so a double click toggles once. Enter brings two NIN_KEYSELECTs (Space
// one): a second one within the double-click time of the first is the
// same key. A shell without version 4 sends the mouse's messages alone;
// there a click is a press and a release of the left button, of which a
// double click has only one.
#include "TrayIcon.h"

#include "Win32Dialogs.h"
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
    shell_.AllowFromShell(window_, taskbarCreated_);
    shell_.AllowFromShell(window_, kCallbackMessage);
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
    // Version 4 shows the hint only when asked to.
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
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
    data.uFlags = NIF_INFO | NIF_SHOWTIP; // the hint stays shown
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
    data.uFlags = NIF_INFO | NIF_SHOWTIP; // with no text: the balloon shown goes
    shell_.NotifyIcon(NIM_MODIFY, data);
}

void TrayIcon::SetIcon(HICON icon) {
    icon_ = icon;
    NOTIFYICONDATAW data = Data();
    shell_.NotifyIcon(NIM_MODIFY, data);
}

void TrayIcon::Offer() {
    if (Add()) {
        StopRetrying();
    } else {
        StartRetrying();
    }
}

// The icon is added, or found still there; the version is the icon's,
// asked for each time.
bool TrayIcon::Add() {
    NOTIFYICONDATAW data = Data();
    docked_ = shell_.NotifyIcon(NIM_ADD, data) || shell_.NotifyIcon(NIM_MODIFY, data);
    if (docked_) {
        data.uVersion = NOTIFYICON_VERSION_4;
        shell_.NotifyIcon(NIM_SETVERSION, data); // an older shell refuses it and sends the older messages
    }
    pressed_ = false;
    afterDoubleClick_ = false;
    keySelectedAt_.reset();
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

void TrayIcon::OnEvent(UINT event) {
    switch (event) {
    case NIN_SELECT:
        if (afterDoubleClick_) {
            afterDoubleClick_ = false; // the second release of a double click
        } else {
            keySelectedAt_.reset();
            if (onClick_) onClick_();
        }
        break;
    case NIN_KEYSELECT:
        afterDoubleClick_ = false;
        OnKeySelect();
        break;
    case WM_LBUTTONDBLCLK:
        afterDoubleClick_ = true;
        break;
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
        break; // between a double click and its NIN_SELECT
    default:
        // Anything else starts afresh, so a shell that sends no second
        // NIN_SELECT loses no click.
        afterDoubleClick_ = false;
        break;
    }
}

void TrayIcon::OnKeySelect() {
    const ULONGLONG now = GetTickCount64();
    if (keySelectedAt_ && now - *keySelectedAt_ <= GetDoubleClickTime()) {
        keySelectedAt_.reset(); // Enter's second report
        return;
    }
    keySelectedAt_ = now;
    if (onClick_) onClick_();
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
    if (message == kCallbackMessage) {
        // Version 4 puts the icon's id (never 0) beside the event; the
        // older messages have the event alone.
        const auto packed = static_cast<DWORD>(lParam);
        const bool version4 = HIWORD(packed) != 0;
        const UINT id = version4 ? HIWORD(packed) : static_cast<UINT>(wParam);
        if (id != kIconId) return 0;
        if (version4) {
            OnEvent(LOWORD(packed));
        } else {
            OnMouse(LOWORD(packed));
        }
        return 0;
    }
    if (message == taskbarCreated_) {
        // A taskbar came, came back without our icon, or kept it; this
        // listens as long as the icon lives.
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
