#pragma once

#include "ModelInterfaces.h"

#include <cstdint>

// A chosen date and time is a moment on the wall clock, not a delay: at
// Activate the local date and time become an instant by the system's own
// zone rules, and while armed the program keeps asking where that local
// time now lies, so a change of the clock or the zone never moves the
// action off the chosen wall-clock moment. Postpones move it in real time
// (re-resolving "the chosen time plus ten minutes" could pick the other
// occurrence of a repeated hour).
namespace vesperon {

class WallClockDeadline {
public:
    // A clock change smaller than this is the engines' own lateness, and
    // larger than anyone would notice.
    static constexpr std::int64_t kClockChangeMs = 250;

    // The instant a chosen local date and time names, its first occurrence
    // when the clocks go back over it; a time the clocks skip is refused.
    static Instant Resolve(IClock& clock, Moment local);

    WallClockDeadline(Moment local, Instant instant) : local_(local), instant_(instant) {}

    Instant At() const noexcept { return instant_; }
    // The real milliseconds left, measured again from the chosen local time
    // in the zone as it is now; where that time does not exist there, the
    // last instant stands.
    std::int64_t RealMsLeft(IClock& clock);
    void Postpone(std::int64_t ms);

private:
    Moment local_;
    Instant instant_;
    std::int64_t postponedMs_ = 0; // the Postpones since Activate
};

// Whether the period's own count and the wall clock's disagree by more
// than lateness explains.
bool IsClockChange(std::int64_t realMsLeft, std::int64_t periodMsLeft);

} // namespace vesperon
