#pragma once

#include "Services.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <map>

namespace vesperon::qt {

// Periodic timers on Qt's event loop. Each period is measured against the
// monotonic clock and run as one-shot Qt::PreciseTimer segments: a period
// longer than a Qt timer can take (an int of milliseconds) is chained from
// several segments, the last of them short so that the kernel's slack on
// long waits does not make the tick late, and a segment that comes due a
// fraction early is topped up, so a tick never comes before its time.
class QtTimerEngine final : public QObject, public ITimerEngine {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kLongestSegment{0x7FFF'FFFF};
    // Every period ends with a wait no longer than this (see Schedule).
    static constexpr std::chrono::milliseconds kFinalStretch{250};

    // longestSegment is the longest single Qt timer to use; tests pass a
    // short one to see the chaining at work.
    explicit QtTimerEngine(std::chrono::milliseconds longestSegment = kLongestSegment);
    ~QtTimerEngine() override;

    TimerId Start(Interval period, std::function<void()> onTick) override;
    void Stop(TimerId timer) override;

    std::size_t RunningTimers() const { return timers_.size(); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Running {
        std::chrono::milliseconds period;
        Clock::time_point due;
        int qtTimer = 0;
        std::function<void()> onTick;
    };
    // Starts the Qt timer for the next segment towards `due`; false when
    // the system has no timer to give.
    bool Schedule(Running& running, Clock::time_point now);

    std::chrono::milliseconds longestSegment_;
    TimerId nextId_ = 1;
    std::map<TimerId, Running> timers_;
    std::map<int, TimerId> byQtTimer_;
};

} // namespace vesperon::qt
