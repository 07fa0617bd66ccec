#pragma once

#include "Fakes.h"
#include "MainWindow.h"
#include "Program.h"
#include "TrayIcon.h"
#include "Win32Clock.h"
#include "Win32Dialogs.h"
#include "Win32TimerEngine.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vesperon::win32::testing {

class FixedClock final : public IClock {
public:
    explicit FixedClock(Moment now) : now_(now) {}
    Moment LocalNow() override { return now_; }
    // The zone is UTC.
    Instant UtcNow() override { return LocalWallMsOf(now_); }
    LocalInstant InstantOf(Moment local) override { return {LocalInstant::Kind::Unique, LocalWallMsOf(local)}; }
    Moment LocalOf(Instant instant) override { return MomentOfLocalWallMs(instant); }
    // "HH:MM" of the instant, the zone being UTC.
    std::string ShortTimeText(Instant instant) override;
    void Set(Moment now) { now_ = now; }

private:
    Moment now_;
};

// A notification area that records what it was asked and refuses on demand.
// It holds the icons it took, as the shell does: an icon it holds cannot be
// added again, and only one it holds can be changed.
class RecordingShell final : public IShellNotify {
public:
    struct Call {
        DWORD message;
        HWND window;
        UINT id;
        UINT flags;
        UINT callbackMessage;
        bool hasIcon;
        std::wstring tip;
        std::wstring info;      // a balloon's text, its title and its icon
        std::wstring infoTitle;
        DWORD infoFlags;
        UINT version; // what NIM_SETVERSION asks for
        int iconWidth; // the image's, in pixels (0 without one)
        bool answer;   // what the shell said
    };
    struct Allowance {
        HWND window;
        UINT message;
        std::size_t callsBefore; // how many calls came before it
    };
    bool NotifyIcon(DWORD message, NOTIFYICONDATAW& data) override;
    void AllowFromShell(HWND window, UINT message) override { allowed.push_back({window, message, calls.size()}); }
    // Explorer restarted: the icons it held are gone.
    void Restart() { held.clear(); }
    std::size_t Adds() const;
    // The calls that showed or took back a balloon.
    std::vector<Call> Balloons() const;
    std::vector<Call> calls;
    std::vector<Allowance> allowed;
    std::set<std::pair<HWND, UINT>> held;
    bool refuseAdd = false;
    std::size_t refusedFirstAdds = 0; // the first adds are refused, the later ones taken
    std::size_t timedOutFirstAdds = 0; // the first adds go through but time out, reported as failed
    bool refuseSetVersion = false; // as a shell older than version 4
};

// Not a message for SendIconEvents: a pause longer than the double-click time.
inline constexpr UINT kPause = 0;

// The icon's messages as the shell sends them: from version 4 on, the
// event and the icon in lParam and the pointer's place in wParam; before,
// the icon in wParam and the event in lParam.
void SendIconEvents(HWND tray, bool version4, const std::vector<UINT>& events, UINT id = TrayIcon::kIconId);

// Handles every message waiting for this thread, as the program's loop would.
void Pump(HWND mainWindow);
// Pumps for a while, letting timers fire.
void PumpFor(HWND mainWindow, DWORD milliseconds);
// Pumps until `done` holds, for at most a while; returns whether it held.
bool PumpUntil(HWND mainWindow, const std::function<bool()>& done, DWORD milliseconds = 5'000);

// Reads and closes the system message boxes this thread opens while it
// lives, as a user would: it looks every few milliseconds from a timer,
// which the box's own message loop delivers.
class BoxCloser {
public:
    struct Box {
        std::wstring caption;
        std::wstring text;
        bool icon = false;
        std::vector<std::wstring> buttons;
        RECT bounds{};
        bool ownerDisabled = false;
    };
    BoxCloser();
    ~BoxCloser();
    BoxCloser(const BoxCloser&) = delete;
    BoxCloser& operator=(const BoxCloser&) = delete;
    std::vector<Box> seen;

private:
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Look();
    HWND helper_ = nullptr;
};

// The program with a test's clock and timers, and recorders for its boxes,
// its exit request and its notification area: started, its first messages
// handled, with what a user does to its window. Its last messages are
// handled when it ends.
class TestProgram {
public:
    // `shellAtStart` says what the notification area refuses from the start.
    TestProgram(IClock& clock, ITimerEngine& timers, int dpi, RecordingShell shellAtStart = {},
                TrayRetry trayRetry = {});
    ~TestProgram();
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    TForm2& Form() { return program->Form(); }
    HWND Main() { return window->Handle(); }
    HWND Control(std::string_view name) { return window->ControlHandle(name); }
    void Click(HWND button);
    void ChooseTrigger(std::size_t item) { Click(window->ItemHandle("RadioGroup2", item)); }
    // Replaces a field's text by typing, as a user selecting it all would.
    void Type(std::string_view field, std::wstring_view keys);
    // Ends the program before the test does; its window is gone then.
    void End();

    vesperon::testing::RecordingDialogs dialogs;
    vesperon::testing::RecordingSystemExit power;
    RecordingShell shell;
    std::unique_ptr<Program> program;
    MainWindow* window; // the program's
};

// A fixed clock and SetTimer's timers, made before the program that uses
// them (a base of the fixture, ahead of the program).
struct FixedTime {
    explicit FixedTime(Moment now) : clock(now) {}
    FixedClock clock;
    Win32TimerEngine timers{GetModuleHandleW(nullptr)};
};

// The real window with its real controls, timers and dialogs' seam: the
// clock is fixed, the boxes and the exit request are recorded.
class WindowFixture : public FixedTime, public TestProgram {
public:
    explicit WindowFixture(Moment now, int dpi = 96, RecordingShell shellAtStart = {}, TrayRetry trayRetry = {})
        : FixedTime(now), TestProgram(clock, timers, dpi, std::move(shellAtStart), trayRetry) {}
};

// 13 January 2008, the day the window tests run on.
inline constexpr double kDay = 39460.0;

// The real window at noon of that day.
class RealWindow : public ::testing::Test {
protected:
    RealWindow();
    WindowFixture fx;
};

RECT RectInParent(HWND control);
std::wstring TextOf(HWND window);
std::wstring ClassOf(HWND window);
bool HasStyle(HWND window, LONG_PTR style);
SYSTEMTIME PickerValue(HWND picker);

} // namespace vesperon::win32::testing
