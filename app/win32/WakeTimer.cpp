#include "WakeTimer.h"

namespace vesperon::win32 {
namespace {

// A FILETIME counts 100 ns from 1 January 1601, an Instant milliseconds
// from 1 January 1970.
constexpr std::int64_t kFileTimeOfUnixEpoch = 116'444'736'000'000'000;
constexpr std::int64_t kFileTimePerMs = 10'000;

} // namespace

std::int64_t AbsoluteDueTimeOf(Instant instant) {
    return instant * kFileTimePerMs + kFileTimeOfUnixEpoch;
}

WakeTimer::~WakeTimer() {
    // The timer goes with its last handle, and its wake with it.
    if (timer_ != nullptr) api_.closeHandle(timer_);
}

void WakeTimer::WakeAt(std::optional<Instant> when) {
    if (!when) {
        if (set_) api_.cancelWaitableTimer(timer_);
        set_ = false;
        return;
    }
    if (timer_ == nullptr) {
        timer_ = api_.createWaitableTimerExW(nullptr, nullptr, 0,
                                             TIMER_MODIFY_STATE | SYNCHRONIZE);
        if (timer_ == nullptr) return; // no wake to be had: as without one
    }
    LARGE_INTEGER due{};
    due.QuadPart = AbsoluteDueTimeOf(*when);
    // The answer that the system cannot wake comes as the last error of a
    // call that succeeded, so an older error must not be read for it.
    SetLastError(ERROR_SUCCESS);
    if (api_.setWaitableTimer(timer_, &due, 0, nullptr, nullptr, TRUE) == FALSE) {
        GiveUp();
        return;
    }
    const DWORD answer = GetLastError();
    if (answer == kErrorNotSupported || answer == kErrorTimerResumeIgnored) {
        GiveUp();
        return;
    }
    set_ = true;
}

// A timer that cannot wake the computer is no use: it is cancelled, and
// the next wake asked for tries again with a timer of its own.
void WakeTimer::GiveUp() {
    api_.cancelWaitableTimer(timer_);
    api_.closeHandle(timer_);
    timer_ = nullptr;
    set_ = false;
}

} // namespace vesperon::win32
