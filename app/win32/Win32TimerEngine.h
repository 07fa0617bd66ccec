#pragma once

#include "ModelInterfaces.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace vesperon::win32 {

// Microseconds on the interrupt-time clock, which goes on while the
// computer sleeps.
ULONGLONG SleepCountingTimeUs();

// The pieces a period is run in when it is longer than one SetTimer can
// wait: as few as possible, of nearly equal length, adding up to the period
// exactly (never clamped, never wrapped).
std::vector<Interval> PeriodSegments(Interval period, Interval longestSegment);

// The system calls the timer engine uses; tests put a refusing SetTimer
// or a clock of their own here.
struct TimerApi {
    UINT_PTR(WINAPI* setTimer)(HWND, UINT_PTR, UINT, TIMERPROC) = ::SetTimer;
    BOOL(WINAPI* killTimer)(HWND, UINT_PTR) = ::KillTimer;
    std::function<ULONGLONG()> now = &SleepCountingTimeUs; // microseconds
};

// Timers from SetTimer on a hidden window of this thread, so WM_TIMER
// arrives through every message loop, modal boxes included. Each period
// is measured to the microsecond on the interrupt time, which counts
// sleep (see SleepCountingTimeUs); SetTimer only
// waits, in segments no longer than the longest, and its deadlines are
// checked again when the computer resumes (SetTimer's own behaviour in
// sleep is not to be relied on), so a period that ended in sleep ticks on
// waking.
class Win32TimerEngine final : public ITimerEngine {
public:
    using Api = TimerApi;

    explicit Win32TimerEngine(HINSTANCE instance, Interval longestSegment = USER_TIMER_MAXIMUM, Api api = {});
    ~Win32TimerEngine() override;
    Win32TimerEngine(const Win32TimerEngine&) = delete;
    Win32TimerEngine& operator=(const Win32TimerEngine&) = delete;

    void Stop(TimerId timer) override;
    std::uint64_t Elapsed(TimerId timer) const override;
    std::uint64_t ClockMs() const override;

    std::size_t RunningTimers() const { return timers_.size(); }
    // The window that takes the timers' and the power broadcast's messages.
    HWND Window() const { return window_; }

protected:
    TimerId StartTimer(Interval period, Interval firstIn, std::function<void()> onTick) override;

private:
    struct Running {
        Interval period;
        ULONGLONG start; // of the running period, in microseconds of the clock
        std::function<void()> onTick;
    };
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Waits for the next segment towards the period's end.
    bool Schedule(TimerId timer, const Running& running, ULONGLONG now);
    void Check(TimerId timer);

    Interval longestSegment_;
    Api api_;
    HWND window_ = nullptr;
    TimerId nextId_ = 1;
    std::map<TimerId, Running> timers_;
};

} // namespace vesperon::win32
