#pragma once

#include "CountdownWindow.h"
#include "DesktopNotices.h"
#include "Dialogs.h"
#include "IdleSleepInhibitor.h"
#include "MainWindow.h"
#include "NativeSystemExit.h"
#include "QtClock.h"
#include "QtTimerEngine.h"
#include "ResponsiveSystemExit.h"
#include "TForm2.h"
#include "DesktopTray.h"

#include <QApplication>
#include <QIcon>

#include <memory>

namespace vesperon::qt {

// The application icon in its three sizes. Each call builds it anew.
QIcon ApplicationIcon();

// Gives the application its title, icon and the window's design fonts. Closing the main window ends
// the program; hiding it to the tray, or closing a message box while it is
// hidden, does not.
void ConfigureApplication(QApplication& application);

// The running program: the window `Form2` with its controls, timers and
// tray icon, bound to the local clock, Qt's timers, the message boxes,
// the desktop's notifications, its idle-sleep inhibitors and the system's
// exit request, and the last countdown's window. Creating it starts Timer2; Start() shows the window
// and, as soon as the loop runs, the tray icon.
class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void Start();

    TForm2& Form() { return *form_; }
    MainWindow& Window() { return window_; }
    DesktopTray* Tray() { return tray_.get(); }
    // nullptr until the model first shows the countdown.
    CountdownWindow* Countdown() { return countdown_.get(); }

private:
    void ShowTrayIcon();
    // The tray's message, where notifications have no server.
    TrayMessages TrayMessagesOf();
    void MakeCountdown();

    QtClock clock_;
    QtTimerEngine timers_;
    QtMessageDialog messages_;
    QtErrorReport errors_;
    power::NativeSystemExit system_;
    ResponsiveSystemExit power_{system_, [this] { system_.Withdraw(); }};
    IdleSleepInhibitor awake_;
    MainWindow window_;
    std::unique_ptr<CountdownWindow> countdown_;
    QIcon icon_;
    std::unique_ptr<DesktopNotices> notices_;
    std::unique_ptr<TForm2> form_;
    std::unique_ptr<DesktopTray> tray_;
};

} // namespace vesperon::qt
