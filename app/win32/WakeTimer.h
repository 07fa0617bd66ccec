#pragma once

#include "LocalTime.h"

#include <windows.h>

#include <cstdint>
#include <optional>

namespace vesperon::win32 {

// The waitable timer's functions: a seam so tests can record what is asked
// and answer as a system that cannot wake would (the call succeeds, and the
// last error says so).
struct WakeTimerApi {
    HANDLE(WINAPI* createWaitableTimerExW)(LPSECURITY_ATTRIBUTES, LPCWSTR, DWORD, DWORD) = &CreateWaitableTimerExW;
    BOOL(WINAPI* setWaitableTimer)(HANDLE, const LARGE_INTEGER*, LONG, PTIMERAPCROUTINE, LPVOID, BOOL) =
        &SetWaitableTimer;
    BOOL(WINAPI* cancelWaitableTimer)(HANDLE) = &CancelWaitableTimer;
    BOOL(WINAPI* closeHandle)(HANDLE) = &CloseHandle;
};

// SetWaitableTimer's answers, beside success, that a resume cannot be had:
// the documented one, and the one Wine gives (mingw's winerror.h lacks it).
inline constexpr DWORD kErrorNotSupported = 50;
inline constexpr DWORD kErrorTimerResumeIgnored = 722;

// The due time SetWaitableTimer takes for an instant: absolute (positive),
// in 100 ns from 1 January 1601, UTC. An absolute time follows changes of
// the clock by itself.
std::int64_t AbsoluteDueTimeOf(Instant instant);

// A wake for the moment: one waitable timer that resumes the system from
// sleep when it comes due, set, moved and cancelled as asked. Nothing waits
// on it: waking the computer is all it is for; the program's own timers do
// the rest once it runs again. Where the system answers that it cannot wake
// (no support for it), the timer is given up and the program goes on as it
// would without one; the power plan's "Allow wake timers" set to Disable
// says nothing here, and the timer simply does not wake.
class WakeTimer {
public:
    explicit WakeTimer(WakeTimerApi api = {}) : api_(api) {}
    ~WakeTimer();
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;

    // Sets the wake to an instant (UTC), moving one set before; none takes
    // it back.
    void WakeAt(std::optional<Instant> when);

    // Whether a wake is set now.
    bool Set() const noexcept { return set_; }

private:
    void GiveUp();

    WakeTimerApi api_;
    HANDLE timer_ = nullptr; // made at the first wake, kept until the end
    bool set_ = false;
};

} // namespace vesperon::win32
