#pragma once

#include "Moments.h"
#include "ModelInterfaces.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesperon::testing {

// A time zone in virtual time: its offset from UTC and the instants at
// which the offset changes.
struct VirtualZone {
    struct Change {
        Instant from;       // UTC
        int offsetMinutes;  // east of UTC from then on
    };
    std::string name;
    int firstOffsetMinutes = 0;
    std::vector<Change> changes; // in time order

    int OffsetMinutesAt(Instant utc) const;
    static VirtualZone Utc() { return {"UTC", 0, {}}; }
};

// A clock and a timer engine in virtual time: nothing moves until a test
// advances it, and advancing fires every due timer in order of its due
// time, so a 49-day countdown runs in microseconds. Besides running time
// it models a time zone with its changes, jumps of the wall clock, and
// sleep, during which nothing runs. Its timers run on the clock that goes
// on in sleep, as the real engines do, or, to show what that is for, on
// one that stops.
class VirtualTime final : public IClock, public ITimerEngine {
public:
    enum class TimerClock { CountsSleep, StopsInSleep };

    // startMs: the local start in milliseconds since the Moment epoch (in
    // UTC unless a zone is given).
    explicit VirtualTime(std::int64_t startMs, VirtualZone zone = VirtualZone::Utc(),
                         TimerClock timerClock = TimerClock::CountsSleep);
    static VirtualTime At(Moment start, VirtualZone zone = VirtualZone::Utc(),
                          TimerClock timerClock = TimerClock::CountsSleep);

    Moment LocalNow() override;
    Instant UtcNow() override { return utcMs_; }
    LocalInstant InstantOf(Moment local) override;
    Moment LocalOf(Instant instant) override;
    // 24-hour "HH:MM" in the virtual zone.
    std::string ShortTimeText(Instant instant) override;
    void Stop(TimerId timer) override;
    std::uint64_t Elapsed(TimerId timer) const override;
    std::uint64_t ClockMs() const override { return static_cast<std::uint64_t>(TimerNow()); }

    // Moves time forward by ms, firing due timers on the way.
    void Advance(std::int64_t ms);
    // The computer sleeps for ms: the wall clock and the sleep-counting
    // clock go on, nothing runs; on waking, each timer that came due
    // meanwhile ticks once.
    void Sleep(std::int64_t ms);
    // The program is held up for ms (a busy computer): time goes on,
    // nothing runs, then what came due meanwhile ticks once.
    void Stall(std::int64_t ms);
    // The wall clock is set ms forward (or back, when negative), as a user
    // or time synchronisation does; running time does not move.
    void JumpWallClock(std::int64_t ms);
    // The zone is changed; the wall clock's instant stays.
    void SetZone(VirtualZone zone) { zone_ = std::move(zone); }

    // Local milliseconds since the Moment epoch.
    std::int64_t NowMs() const;

    // The next `count` starts are refused, as when the system has no timers.
    void RefuseStarts(int count) { refusals_ = count; }
    std::size_t RunningTimers() const { return timers_.size(); }
    // Every tick from now on is delivered late by the next of these
    // amounts in turn, as the platforms' timers deliver theirs; the periods
    // still follow on from the due times.
    void DeliverLate(std::vector<std::int64_t> amounts) { lateness_ = std::move(amounts); }
    // How many ticks the timers have given so far: the program's wake-ups.
    std::uint64_t Ticks() const { return ticks_; }

protected:
    TimerId StartTimer(Interval period, Interval firstIn, std::function<void()> onTick) override;

private:
    struct Running {
        Interval period;
        std::int64_t dueMs; // on the timers' clock
        std::uint64_t order;
        std::function<void()> onTick;
        std::int64_t lateMs = 0; // how long after dueMs it is delivered
    };
    std::int64_t TakeLateness();
    std::int64_t TimerNow() const { return timerClock_ == TimerClock::CountsSleep ? awakeMs_ + sleptMs_ : awakeMs_; }
    void RunTo(std::int64_t awakeTarget);
    void TickWhatCameDue();
    void FireOnce(Running& timer);

    VirtualZone zone_;
    TimerClock timerClock_;
    Instant utcMs_;
    std::int64_t awakeMs_ = 0; // running time
    std::int64_t sleptMs_ = 0;
    int refusals_ = 0;
    std::uint64_t ticks_ = 0;
    std::vector<std::int64_t> lateness_;
    std::size_t nextLateness_ = 0;
    TimerId nextId_ = 1;
    std::uint64_t nextOrder_ = 0;
    std::map<TimerId, Running> timers_;
};

// Milliseconds of a moment since the Moment epoch.
std::int64_t MsOf(Moment moment);

} // namespace vesperon::testing
