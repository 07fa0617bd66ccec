#pragma once

#include <chrono>

// How a timer engine moves a running period on each time its wait comes
// back, on a clock that goes on while the computer sleeps. Both programs'
// engines follow this one rule; they only wait differently.
namespace vesperon {

struct PeriodCheck {
    bool due;                       // the period has ended: one tick is owed
    std::chrono::nanoseconds start; // of the running period from now on
};

// The period begun at `start` and lasting `period`, looked at `now`: due
// once its end has come. The next period then follows on from that end;
// when whole periods were missed (under load, or in sleep), they are
// dropped, one tick standing for them all, and the next begins now.
PeriodCheck CheckPeriod(std::chrono::nanoseconds start, std::chrono::nanoseconds period,
                        std::chrono::nanoseconds now) noexcept;

} // namespace vesperon
