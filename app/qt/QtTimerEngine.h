#pragma once

#include "ModelInterfaces.h"

#include <QObject>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>

class QSocketNotifier;

namespace vesperon::qt {

// Periodic timers watched by Qt's event loop, each a kernel timer on the
// boot-time clock, which goes on while the computer sleeps: a period that
// ends in sleep ticks on waking, and a period with sleep in it is no
// longer for it (Qt's own timers run on a clock that stops in sleep). Each
// period is measured against that clock and waited for in one-shot
// relative segments: a period longer than the longest segment is chained,
// and a segment that comes due a fraction early is topped up, so a tick
// never comes before its time.
class QtTimerEngine final : public QObject, public ITimerEngine {
public:
    static constexpr clockid_t kClock = CLOCK_BOOTTIME;
    static constexpr std::chrono::milliseconds kLongestSegment{0x7FFF'FFFF};

    // longestSegment is the longest single wait; tests pass a short one to
    // see the chaining at work.
    explicit QtTimerEngine(std::chrono::milliseconds longestSegment = kLongestSegment);
    ~QtTimerEngine() override;
    QtTimerEngine(const QtTimerEngine&) = delete;
    QtTimerEngine& operator=(const QtTimerEngine&) = delete;

    void Stop(TimerId timer) override;
    std::uint64_t Elapsed(TimerId timer) const override;
    std::uint64_t ClockMs() const override;

    std::size_t RunningTimers() const { return timers_.size(); }
    // The file descriptor of a running timer's kernel timer (so a test can
    // ask the kernel which clock it runs on); -1 when there is none.
    int DescriptorOf(TimerId timer) const;

protected:
    TimerId StartTimer(Interval period, Interval firstIn, std::function<void()> onTick) override;

private:
    struct Running {
        std::chrono::nanoseconds period;
        std::chrono::nanoseconds start; // of the running period, on kClock
        int descriptor = -1;
        QSocketNotifier* notifier = nullptr;
        std::function<void()> onTick;
    };
    // Arms the kernel timer for the next segment towards the period's end;
    // false when the system refuses.
    bool Schedule(const Running& running, std::chrono::nanoseconds now) const;
    void Expired(TimerId timer);
    void Release(Running& running);

    std::chrono::milliseconds longestSegment_;
    TimerId nextId_ = 1;
    std::map<TimerId, Running> timers_;
};

} // namespace vesperon::qt
