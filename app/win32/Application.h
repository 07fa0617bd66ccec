#pragma once

#include "Error.h"
#include "ModelInterfaces.h"
#include "TrayIcon.h"

#include <windows.h>

#include <string>
#include <utility>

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

// The text of the start-up failure box: the error's kind, the module and
// the code address it was raised at, and its message.
std::wstring StartupFailureText(const std::exception& failure);

class CommandReceiver;

// Runs the program (Program.h) with the given exit request and
// notification area: makes it, shows its window and runs the message loop
// until the window closes. Returns the exit code: 0, or 1 when start-up
// failed (after the task-modal "Application Error" box). With a command
// channel, the commands of later starts are carried out by the window from
// when it is shown until its loop ends.
int RunApplication(HINSTANCE instance, IShellNotify& shell, ISystemExit& power, CommandReceiver* commands = nullptr);

// Runs the message loop of the main window until WM_QUIT.
int RunMessageLoop(HWND mainWindow);

} // namespace vesperon::win32
