#include "VirtualTime.h"

#include <cmath>
#include <limits>

namespace vesperon::testing {

std::int64_t MsOf(Moment moment) {
    return static_cast<std::int64_t>(std::llround(moment * static_cast<double>(kMsPerDay)));
}

VirtualTime VirtualTime::At(Moment start) {
    return VirtualTime(MsOf(start));
}

Moment VirtualTime::Now() {
    return static_cast<double>(nowMs_) / static_cast<double>(kMsPerDay);
}

ITimerEngine::TimerId VirtualTime::Start(Interval period, std::function<void()> onTick) {
    if (refusals_ > 0) {
        --refusals_;
        return kNoTimer;
    }
    const TimerId id = nextId_++;
    timers_[id] = Running{period, nowMs_ + static_cast<std::int64_t>(period), nextOrder_++, std::move(onTick)};
    return id;
}

void VirtualTime::Stop(TimerId timer) {
    timers_.erase(timer);
}

void VirtualTime::Advance(std::int64_t ms) {
    const std::int64_t target = nowMs_ + ms;
    for (;;) {
        // The earliest due timer; among equals, the one started first.
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.dueMs > target) continue;
            if (next == timers_.end() || it->second.dueMs < next->second.dueMs ||
                (it->second.dueMs == next->second.dueMs && it->second.order < next->second.order)) {
                next = it;
            }
        }
        if (next == timers_.end()) break;
        nowMs_ = next->second.dueMs;
        next->second.dueMs += next->second.period;
        next->second.order = nextOrder_++;
        // The handler may stop or restart this very timer: call a copy.
        const std::function<void()> onTick = next->second.onTick;
        onTick();
    }
    if (nowMs_ < target) nowMs_ = target;
}

} // namespace vesperon::testing
