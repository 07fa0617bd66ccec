#pragma once

#include "Error.h"

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <string_view>

namespace vesperon::win32 {

// An error raised by the program's own code, with the address it was
// raised at, for the start-up failure box.
class CodeError : public Error {
public:
    CodeError(const std::string& message, std::string kind, const void* address)
        : Error(message, std::move(kind)), address_(address) {}
    const void* Address() const noexcept { return address_; }

private:
    const void* address_;
};

inline constexpr char kTrayIconRefused[] = "Cannot create shell notification icon";

// The shell's notification area; tests put a recording one here.
class IShellNotify {
public:
    virtual ~IShellNotify() = default;
    virtual bool NotifyIcon(DWORD message, NOTIFYICONDATAW& data) = 0;
};

class ShellNotify final : public IShellNotify {
public:
    bool NotifyIcon(DWORD message, NOTIFYICONDATAW& data) override { return Shell_NotifyIconW(message, &data) != FALSE; }
};

// The notification-area icon with its own hidden top-level window, which
// takes the icon's mouse messages and the shell's "TaskbarCreated"
// broadcast. A press and release of the left button is a click; the press
// of a double click is not.
class TrayIcon {
public:
    static constexpr UINT kIconId = 1;
    static constexpr UINT kCallbackMessage = WM_APP + 1;

    // Adds the icon; raises "Cannot create shell notification icon" when
    // the shell refuses it.
    TrayIcon(HINSTANCE instance, IShellNotify& shell, HICON icon, std::wstring hint, std::function<void()> onClick);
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
    UINT TaskbarCreatedMessage() const noexcept { return taskbarCreated_; }

private:
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    NOTIFYICONDATAW Data() const;
    bool Add();
    void OnMouse(UINT mouseMessage);

    IShellNotify& shell_;
    HICON icon_;
    std::wstring hint_;
    std::function<void()> onClick_;
    UINT taskbarCreated_;
    HWND window_ = nullptr;
    bool pressed_ = false;
};

} // namespace vesperon::win32
