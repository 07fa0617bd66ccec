#pragma once

#include "ExecutionState.h"
#include "MainWindow.h"
#include "ModalBoxes.h"
#include "ModelInterfaces.h"
#include "TForm2.h"
#include "TrayIcon.h"
#include "Win32Clock.h"
#include "Win32Dialogs.h"
#include "Win32TimerEngine.h"

#include <windows.h>

#include <memory>
#include <optional>

namespace vesperon::win32 {

// What the program's form is bound to from outside. The exit request and
// the notification area are always given (the entry point gives the real
// ones); the clock, the timers and the boxes are the program's own, the
// system's, unless a test gives its own in their place.
struct ProgramDependencies {
    ISystemExit& power;
    IShellNotify& shell;
    IClock* clock = nullptr;
    ITimerEngine* timers = nullptr;
    IMessageDialog* messages = nullptr;
    IErrorReport* errors = nullptr;
    IKeepAwake* awake = nullptr;
    int dpi = 0; // 0: the screen's
    TrayRetry trayRetry = {};
};

// The running program: the window `Form2`, its model of the controls with
// their timers and handlers, bound to the local clock, SetTimer's timers,
// the system's message boxes, its execution state, the exit request and the notification area,
// and the main window that realises it, with its tray icon and the last
// countdown's window. Creating it makes all of it, hidden, and sets Form2
// (a tray icon the shell refuses comes later, or not at all). Start()
// shows the window.
class Program {
public:
    Program(HINSTANCE instance, const ProgramDependencies& services);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void Start();

    TForm2& Form() noexcept { return *form_; }
    MainWindow& Window() noexcept { return window_; }
    // Whether one of the form's message boxes is open.
    bool BoxOpen() const noexcept { return boxes_->AnyOpen(); }

private:
    Win32Clock clock_;
    Win32TimerEngine timers_;
    Win32Dialogs dialogs_;
    ExecutionStateKeepAwake awake_;
    MainWindow window_;
    std::optional<ModalBoxes> boxes_; // the form's boxes, whichever they are
    std::unique_ptr<TForm2> form_; // made last and gone first: it holds on to all of the above
};

} // namespace vesperon::win32
