#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vesperon::win32 {

// The shell's notification area; tests put a recording one here.
class IShellNotify {
public:
    virtual ~IShellNotify() = default;
    virtual bool NotifyIcon(DWORD message, NOTIFYICONDATAW& data) = 0;
    // Lets a message from the shell through to the window although the
    // shell runs at a lower integrity level (a program run as
    // administrator): without it, User Interface Privilege Isolation
    // drops the shell's broadcasts and the icon's messages.
    virtual void AllowFromShell(HWND window, UINT message) = 0;
};

class ShellNotify final : public IShellNotify {
public:
    bool NotifyIcon(DWORD message, NOTIFYICONDATAW& data) override { return Shell_NotifyIconW(message, &data) != FALSE; }
    void AllowFromShell(HWND window, UINT message) override {
        ChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW, nullptr);
    }
};

// How the icon is offered again while the shell refuses it: every
// interval, so many times (a minute, by default).
struct TrayRetry {
    UINT intervalMs = 2'000;
    unsigned attempts = 30;
};

// The notification-area icon with its own hidden top-level window, which
// takes the icon's messages and the shell's "TaskbarCreated" broadcast.
// A shell that refuses the icon (at login the taskbar is often not there
// yet) leaves the program running without it: the icon is offered again
// on a timer for a while, and whenever the shell announces a taskbar.
// A click, or the keyboard's Space or Enter on the icon, is one call of
// onClick; a double click is one too, and so is Enter, which some shells
// report twice.
class TrayIcon {
public:
    static constexpr UINT kIconId = 1;
    static constexpr UINT kCallbackMessage = WM_APP + 1;

    // Adds the icon, or starts offering it again if the shell refuses.
    TrayIcon(HINSTANCE instance, IShellNotify& shell, HICON icon, std::wstring hint, std::function<void()> onClick,
             TrayRetry retry = {});
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    HWND Handle() const noexcept { return window_; }
    // A new hint (it may have a second line), shown from now on.
    void SetHint(std::wstring hint);
    // A balloon from the icon, titled with the program's name, with the
    // warning icon or the information one; it replaces one shown before.
    // The shell takes 255 characters of text.
    void ShowBalloon(std::wstring_view text, bool warning);
    // Takes a balloon shown back (a balloon with no text hides it).
    void HideBalloon();
    // A new image for the icon (made for another scale), shown from now on.
    void SetIcon(HICON icon);
    UINT TaskbarCreatedMessage() const noexcept { return taskbarCreated_; }
    // Whether the shell took the icon when it was last added.
    bool Docked() const noexcept { return docked_; }

private:
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    NOTIFYICONDATAW Data() const;
    // Adds the icon; on a refusal, offers it again for a while.
    void Offer();
    bool Add();
    void StartRetrying();
    void StopRetrying();
    void OnEvent(UINT event);
    void OnKeySelect();
    void OnMouse(UINT mouseMessage);

    IShellNotify& shell_;
    HICON icon_;
    std::wstring hint_;
    std::function<void()> onClick_;
    TrayRetry retry_;
    UINT taskbarCreated_;
    HWND window_ = nullptr;
    bool docked_ = false;
    unsigned retriesLeft_ = 0;
    bool pressed_ = false;          // before version 4
    bool afterDoubleClick_ = false; // from version 4
    std::optional<ULONGLONG> keySelectedAt_; // the NIN_KEYSELECT that toggled, while its twin may follow
};

} // namespace vesperon::win32
