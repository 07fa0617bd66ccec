#pragma once

#include "Services.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesperon::testing {

// A clock and a timer engine in virtual time: nothing moves until a test
// advances it, and advancing fires every due timer in order of its due
// time, so a 49-day countdown runs in microseconds.
class VirtualTime final : public IClock, public ITimerEngine {
public:
    explicit VirtualTime(std::int64_t startMs) : nowMs_(startMs) {}
    static VirtualTime At(Moment start);

    Moment Now() override;
    TimerId Start(Interval period, std::function<void()> onTick) override;
    void Stop(TimerId timer) override;

    // Moves time forward by ms, firing due timers on the way.
    void Advance(std::int64_t ms);
    std::int64_t NowMs() const { return nowMs_; }

    // The next `count` starts are refused, as when the system has no timers.
    void RefuseStarts(int count) { refusals_ = count; }
    std::size_t RunningTimers() const { return timers_.size(); }

private:
    struct Running {
        Interval period;
        std::int64_t dueMs;
        std::uint64_t order;
        std::function<void()> onTick;
    };
    std::int64_t nowMs_;
    std::int64_t targetMs_ = 0;
    int refusals_ = 0;
    TimerId nextId_ = 1;
    std::uint64_t nextOrder_ = 0;
    std::map<TimerId, Running> timers_;
};

// Milliseconds of a moment on or after the epoch.
std::int64_t MsOf(Moment moment);

} // namespace vesperon::testing
