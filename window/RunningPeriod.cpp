#include "RunningPeriod.h"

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
    return !unchanged || kind == Kind::AlwaysNew;
}

void RunningPeriod::End() {
    action_.SetEnabled(false);
    display_.Hold(true);
}

std::int64_t RunningPeriod::MsLeft() const {
    return static_cast<std::int64_t>(action_.GetInterval()) - static_cast<std::int64_t>(action_.Elapsed());
}

std::int64_t RunningPeriod::WholeSecondsPassed() const {
    return static_cast<std::int64_t>(action_.Elapsed()) / kMsPerSecond;
}

std::int64_t RunningPeriod::MsShown() const {
    return static_cast<std::int64_t>(action_.GetInterval()) - kMsPerSecond * WholeSecondsPassed();
}

} // namespace vesperon
