#include "WallClock.h"

#include "Error.h"
#include "Texts.h"

#include <cstdlib>
#include <string>

namespace vesperon {

Instant WallClockDeadline::Resolve(IClock& clock, Moment local) {
    const LocalInstant instant = clock.InstantOf(local);
    if (instant.kind == LocalInstant::Kind::Skipped) throw Error(std::string(kSkippedLocalTime), "EDelayError");
    return instant.first;
}

std::int64_t WallClockDeadline::RealMsLeft(IClock& clock) {
    const LocalInstant now = clock.InstantOf(local_);
    if (now.kind != LocalInstant::Kind::Skipped) instant_ = now.first + postponedMs_;
    return instant_ - clock.UtcNow();
}

void WallClockDeadline::Postpone(std::int64_t ms) {
    postponedMs_ += ms;
    instant_ += ms;
}

bool IsClockChange(std::int64_t realMsLeft, std::int64_t periodMsLeft) {
    return std::llabs(realMsLeft - periodMsLeft) >= WallClockDeadline::kClockChangeMs;
}

} // namespace vesperon
