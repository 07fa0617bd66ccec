#pragma once

// A window in a time zone of its own, started at a local date and time, in
// virtual time.
#include "LocalTime.h"
#include "User.h"
#include "Zones.h"

#include <cstdint>
#include <utility>

namespace vesperon::testing {

// A local date and time, counted as if UTC.
inline std::int64_t Wall(int year, int month, int day, int hour, int minute) {
    return UtcInstant(year, month, day, hour, minute);
}

inline Moment Local(std::int64_t wall) {
    return MomentOfLocalWallMs(wall);
}

struct ZonedWindow : User {
    ZonedWindow(std::int64_t startWall, VirtualZone zone,
                VirtualTime::TimerClock clock = VirtualTime::TimerClock::CountsSleep)
        : User{run}, run(VirtualTime::At(Local(startWall), std::move(zone), clock)) {}
    ZonedWindow(const ZonedWindow&) = delete;
    ZonedWindow& operator=(const ZonedWindow&) = delete;

    FormFixture run;
};

} // namespace vesperon::testing
