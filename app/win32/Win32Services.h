#pragma once

#include "Services.h"

#include <windows.h>

#include <functional>
#include <map>
#include <vector>

namespace vesperon::win32 {

inline constexpr wchar_t kApplicationTitle[] = L"Vesperon";

// The local clock, to the millisecond.
class Win32Clock final : public IClock {
public:
    Moment Now() override;
};

// The pieces a period is run in when it is longer than one SetTimer can
// wait: as few as possible, of nearly equal length, adding up to the period
// exactly (never clamped, never wrapped).
std::vector<Interval> PeriodSegments(Interval period, Interval longestSegment);

// The system calls the timer engine uses; tests put a refusing SetTimer here.
struct TimerApi {
    UINT_PTR(WINAPI* setTimer)(HWND, UINT_PTR, UINT, TIMERPROC) = ::SetTimer;
    BOOL(WINAPI* killTimer)(HWND, UINT_PTR) = ::KillTimer;
};

// Timers from SetTimer on a message-only window of this thread, so WM_TIMER
// arrives through every message loop, modal boxes included.
class Win32TimerEngine final : public ITimerEngine {
public:
    using Api = TimerApi;

    explicit Win32TimerEngine(HINSTANCE instance, Interval longestSegment = USER_TIMER_MAXIMUM, Api api = {});
    ~Win32TimerEngine() override;
    Win32TimerEngine(const Win32TimerEngine&) = delete;
    Win32TimerEngine& operator=(const Win32TimerEngine&) = delete;

    TimerId Start(Interval period, std::function<void()> onTick) override;
    void Stop(TimerId timer) override;

    std::size_t RunningTimers() const { return timers_.size(); }

private:
    struct Running {
        std::vector<Interval> segments;
        std::size_t next = 0; // the segment now being waited for
        std::function<void()> onTick;
    };
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Elapsed(TimerId timer);

    Interval longestSegment_;
    Api api_;
    HWND window_ = nullptr;
    TimerId nextId_ = 1;
    std::map<TimerId, Running> timers_;
};

// The digit filter's message and the application's error report, as system
// message boxes captioned with the application title.
class Win32Dialogs final : public IMessageDialog, public IErrorReport {
public:
    void SetOwner(HWND owner) { owner_ = owner; }
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view text) override;

private:
    HWND owner_ = nullptr;
};

} // namespace vesperon::win32
