#include "VirtualTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vesperon::testing {
namespace {


constexpr std::int64_t kMsPerMinuteOfOffset = 60'000;

} // namespace

int VirtualZone::OffsetMinutesAt(Instant utc) const {
    int offset = firstOffsetMinutes;
    for (const Change& change : changes) {
        if (change.from > utc) break;
        offset = change.offsetMinutes;
    }
    return offset;
}

std::int64_t MsOf(Moment moment) {
    return static_cast<std::int64_t>(std::llround(moment * static_cast<double>(kMsPerDay)));
}

VirtualTime::VirtualTime(std::int64_t startMs, VirtualZone zone, TimerClock timerClock)
    : zone_(std::move(zone)), timerClock_(timerClock), utcMs_(0) {
    const LocalInstant start = InstantOf(static_cast<double>(startMs) / static_cast<double>(kMsPerDay));
    utcMs_ = start.kind == LocalInstant::Kind::Skipped ? startMs + kMomentEpochUnixMs : start.first;
}

VirtualTime VirtualTime::At(Moment start, VirtualZone zone, TimerClock timerClock) {
    return VirtualTime(MsOf(start), std::move(zone), timerClock);
}

std::int64_t VirtualTime::NowMs() const {
    return utcMs_ - kMomentEpochUnixMs + zone_.OffsetMinutesAt(utcMs_) * kMsPerMinuteOfOffset;
}

Moment VirtualTime::LocalNow() {
    return static_cast<double>(NowMs()) / static_cast<double>(kMsPerDay);
}

LocalInstant VirtualTime::InstantOf(Moment local) {
    return ResolveLocalTime(LocalWallMsOf(local), [this](Instant utc) {
        return static_cast<std::int64_t>(zone_.OffsetMinutesAt(utc)) * kMsPerMinuteOfOffset;
    });
}

Moment VirtualTime::LocalOf(Instant instant) {
    return MomentOfLocalWallMs(instant + zone_.OffsetMinutesAt(instant) * kMsPerMinuteOfOffset);
}

std::string VirtualTime::ShortTimeText(Instant instant) {
    return HoursAndMinutesOf(instant + zone_.OffsetMinutesAt(instant) * kMsPerMinuteOfOffset);
}

ITimerEngine::TimerId VirtualTime::StartTimer(Interval period, Interval firstIn, std::function<void()> onTick) {
    if (refusals_ > 0) {
        --refusals_;
        return kNoTimer;
    }
    const TimerId id = nextId_++;
    timers_[id] = Running{period, TimerNow() + static_cast<std::int64_t>(firstIn), nextOrder_++, std::move(onTick),
                          TakeLateness()};
    return id;
}

std::int64_t VirtualTime::TakeLateness() {
    return lateness_.empty() ? 0 : lateness_[nextLateness_++ % lateness_.size()];
}

void VirtualTime::Stop(TimerId timer) {
    timers_.erase(timer);
}

std::uint64_t VirtualTime::Elapsed(TimerId timer) const {
    const auto found = timers_.find(timer);
    if (found == timers_.end()) return 0;
    const std::int64_t started = found->second.dueMs - static_cast<std::int64_t>(found->second.period);
    return static_cast<std::uint64_t>(std::max<std::int64_t>(TimerNow() - started, 0));
}

void VirtualTime::FireOnce(Running& timer) {
    timer.order = nextOrder_++;
    ++ticks_;
    // The handler may stop or restart this very timer: call a copy.
    const std::function<void()> onTick = timer.onTick;
    onTick();
}

void VirtualTime::RunTo(std::int64_t awakeTarget) {
    for (;;) {
        // The earliest due timer; among equals, the one started first.
        const std::int64_t horizon = TimerNow() + (awakeTarget - awakeMs_);
        auto next = timers_.end();
        const auto delivery = [](const Running& timer) { return timer.dueMs + timer.lateMs; };
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (delivery(it->second) > horizon) continue;
            if (next == timers_.end() || delivery(it->second) < delivery(next->second) ||
                (delivery(it->second) == delivery(next->second) && it->second.order < next->second.order)) {
                next = it;
            }
        }
        if (next == timers_.end()) break;
        const std::int64_t step = std::max<std::int64_t>(delivery(next->second) - TimerNow(), 0);
        awakeMs_ += step;
        utcMs_ += step;
        next->second.dueMs += next->second.period;
        next->second.lateMs = TakeLateness();
        FireOnce(next->second);
    }
    const std::int64_t rest = awakeTarget - awakeMs_;
    awakeMs_ += rest;
    utcMs_ += rest;
}

void VirtualTime::Advance(std::int64_t ms) {
    RunTo(awakeMs_ + ms);
}

void VirtualTime::Sleep(std::int64_t ms) {
    sleptMs_ += ms;
    utcMs_ += ms;
    TickWhatCameDue();
}

void VirtualTime::Stall(std::int64_t ms) {
    awakeMs_ += ms;
    utcMs_ += ms;
    TickWhatCameDue();
}

// What came due while nothing ran ticks once, as the real engines do: the
// next period follows on from the due time, or from now when whole periods
// were missed.
void VirtualTime::TickWhatCameDue() {
    std::vector<TimerId> due;
    for (const auto& [id, timer] : timers_) {
        if (timer.dueMs <= TimerNow()) due.push_back(id);
    }
    std::ranges::sort(due, {}, [this](TimerId id) { return std::pair(timers_.at(id).dueMs, timers_.at(id).order); });
    for (TimerId id : due) {
        const auto found = timers_.find(id);
        if (found == timers_.end()) continue; // stopped by an earlier handler
        Running& timer = found->second;
        const auto period = static_cast<std::int64_t>(timer.period);
        timer.dueMs += period;
        if (timer.dueMs <= TimerNow()) timer.dueMs = TimerNow() + period;
        FireOnce(timer);
    }
}

void VirtualTime::JumpWallClock(std::int64_t ms) {
    utcMs_ += ms;
}

} // namespace vesperon::testing
