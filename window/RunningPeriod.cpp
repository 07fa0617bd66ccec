#include "RunningPeriod.h"

#include <algorithm>

namespace vesperon {

bool RunningPeriod::Arm(Interval interval, Kind kind) {
    const bool wasRunning = action_.Enabled();
    const Interval previous = action_.GetInterval();
    const bool unchanged = wasRunning && previous == interval;
    // The display first: when it cannot run, nothing is armed.
    display_.Hold(false);
    action_.SetInterval(interval);
    try {
        if (unchanged && kind == Kind::AlwaysNew) {
            action_.Restart();
        } else {
            action_.SetEnabled(true);
        }
    } catch (...) {
        // The timer could not start: take the interval back, so a refused
        // activation leaves nothing changed.
        action_.SetInterval(previous);
        if (!wasRunning) display_.Hold(true);
        throw;
    }
    const bool newPeriod = !unchanged || kind == Kind::AlwaysNew;
    // The display due at the very start shows the full interval, and each
    // next one a second less.
    if (newPeriod) firstDisplayBeforeStartMs_ = std::min<std::int64_t>(display_.MsToNextTick(), 0);
    return newPeriod;
}

void RunningPeriod::End() {
    action_.SetEnabled(false);
    display_.Hold(true);
}

std::int64_t RunningPeriod::MsLeft() const {
    return static_cast<std::int64_t>(action_.GetInterval()) - static_cast<std::int64_t>(action_.Elapsed());
}

std::int64_t RunningPeriod::WholeSecondsPassed() const {
    const std::int64_t whenDue = static_cast<std::int64_t>(action_.Elapsed()) - display_.LatenessMs();
    return std::max<std::int64_t>(whenDue - firstDisplayBeforeStartMs_, 0) / kMsPerSecond;
}

std::int64_t RunningPeriod::MsShown() const {
    return static_cast<std::int64_t>(action_.GetInterval()) - kMsPerSecond * WholeSecondsPassed();
}

} // namespace vesperon
