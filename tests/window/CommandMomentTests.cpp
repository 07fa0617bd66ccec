// The day a command's --at picks, as one table of clocks and times: before
// and after the time today, the same second, across midnight and the end
// of a month or year, a date given, and the nights the clocks change in
// zones of virtual time. The clock is set as a UTC instant, since in an
// hour the clocks go back over a local time names two instants.
#include "CalendarTime.h"
#include "CommandMoment.h"
#include "LocalTime.h"
#include "Zones.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vesperon {
namespace {

using testing::Berlin2024;
using testing::LordHowe2024;
using testing::Sydney2024;
using testing::UtcInstant;
using testing::VirtualTime;
using testing::VirtualZone;

constexpr std::int64_t kMinute = kMsPerMinute;

VirtualZone Utc() {
    return VirtualZone::Utc();
}

// A local date and time, counted as if UTC.
std::int64_t Wall(int year, int month, int day, int hour, int minute, int second = 0) {
    return UtcInstant(year, month, day, hour, minute) + second * kMsPerSecond;
}

cli::ClockTime Time(int hour, int minute, int second = 0) {
    return {std::nullopt, hour, minute, second};
}
cli::ClockTime TimeOn(cli::CalendarDate date, int hour, int minute) {
    return {date, hour, minute, 0};
}

// "2024-10-28 02:30:00.000", for a failure to be read.
std::string WallText(std::int64_t wall) {
    const CivilTime c = CivilOf(MomentOfLocalWallMs(wall));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second, c.millisecond);
    return text;
}

struct MomentCase {
    const char* what;
    VirtualZone (*zone)();
    Instant now;
    cli::ClockTime time;
    std::int64_t pickedWall; // the local date and time the pickers get, counted as if UTC
};

std::vector<MomentCase> Cases() {
    return {
        // Today or tomorrow, in a zone without changes.
        {"before the time today", Utc, UtcInstant(2024, 7, 1, 10) + 750, Time(12, 0), Wall(2024, 7, 1, 12, 0)},
        {"after the time today", Utc, UtcInstant(2024, 7, 1, 13), Time(12, 0), Wall(2024, 7, 2, 12, 0)},
        {"the seconds count", Utc, UtcInstant(2024, 7, 1, 12) + 15'000, Time(12, 0, 30), Wall(2024, 7, 1, 12, 0, 30)},
        {"a millisecond before the time", Utc, UtcInstant(2024, 7, 1, 12) - 1, Time(12, 0), Wall(2024, 7, 1, 12, 0)},
        {"the time now, on the dot", Utc, UtcInstant(2024, 7, 1, 12), Time(12, 0), Wall(2024, 7, 2, 12, 0)},
        {"the time now, within its second", Utc, UtcInstant(2024, 7, 1, 12) + 750, Time(12, 0), Wall(2024, 7, 2, 12, 0)},
        {"the last second of the day", Utc, UtcInstant(2024, 7, 1, 23, 59) + 58'500, Time(23, 59, 59),
         Wall(2024, 7, 1, 23, 59, 59)},
        // Across midnight.
        {"after midnight, late in the evening", Utc, UtcInstant(2024, 7, 1, 23, 30), Time(0, 15), Wall(2024, 7, 2, 0, 15)},
        {"midnight, a millisecond before it", Utc, UtcInstant(2024, 7, 2, 0) - 1, Time(0, 0), Wall(2024, 7, 2, 0, 0)},
        {"midnight, at midnight", Utc, UtcInstant(2024, 7, 2, 0), Time(0, 0), Wall(2024, 7, 3, 0, 0)},
        {"tomorrow is in the next year", Utc, UtcInstant(2024, 12, 31, 22), Time(21, 0), Wall(2025, 1, 1, 21, 0)},
        {"tomorrow is a leap day", Utc, UtcInstant(2024, 2, 28, 22), Time(21, 0), Wall(2024, 2, 29, 21, 0)},
        {"tomorrow is the first of March", Utc, UtcInstant(2023, 2, 28, 22), Time(21, 0), Wall(2023, 3, 1, 21, 0)},
        // A date given is kept as it is: whether it has passed is the window's to say.
        {"a date ahead", Utc, UtcInstant(2024, 7, 1, 12), TimeOn({2024, 12, 31}, 23, 30), Wall(2024, 12, 31, 23, 30)},
        {"today's date, the time passed", Utc, UtcInstant(2024, 7, 1, 13), TimeOn({2024, 7, 1}, 12, 0),
         Wall(2024, 7, 1, 12, 0)},
        {"a date in the past", Utc, UtcInstant(2024, 7, 1, 12), TimeOn({2020, 1, 1}, 12, 0), Wall(2020, 1, 1, 12, 0)},

        // Berlin, 31 March 2024: 02:00 CET becomes 03:00 CEST.
        {"Berlin, the day before: tomorrow's date, not 24 hours on", Berlin2024, UtcInstant(2024, 3, 30, 21),
         Time(21, 30), Wall(2024, 3, 31, 21, 30)},
        {"Berlin, a skipped time still ahead is today (the window refuses it)", Berlin2024,
         UtcInstant(2024, 3, 31, 0, 30), Time(2, 30), Wall(2024, 3, 31, 2, 30)},
        {"Berlin, a skipped time the clock has passed is tomorrow", Berlin2024, UtcInstant(2024, 3, 31, 1, 10),
         Time(2, 30), Wall(2024, 4, 1, 2, 30)},
        {"Berlin, a time after the gap, from before it", Berlin2024, UtcInstant(2024, 3, 31, 0, 30), Time(3, 30),
         Wall(2024, 3, 31, 3, 30)},
        {"Berlin, a time before the gap, from after it", Berlin2024, UtcInstant(2024, 3, 31, 1, 10), Time(1, 45),
         Wall(2024, 4, 1, 1, 45)},

        // Berlin, 27 October 2024: 03:00 CEST becomes 02:00 CET, and the
        // window arms a time of the repeated hour at its first coming.
        {"Berlin, 02:15 CEST: 02:30 first comes in a quarter of an hour", Berlin2024, UtcInstant(2024, 10, 27, 0, 15),
         Time(2, 30), Wall(2024, 10, 27, 2, 30)},
        {"Berlin, 02:45 CEST: 02:30 has come once", Berlin2024, UtcInstant(2024, 10, 27, 0, 45), Time(2, 30),
         Wall(2024, 10, 28, 2, 30)},
        {"Berlin, 02:15 CET: the clock is before 02:30, but its first coming has passed", Berlin2024,
         UtcInstant(2024, 10, 27, 1, 15), Time(2, 30), Wall(2024, 10, 28, 2, 30)},
        {"Berlin, 02:15 CET: 03:00 is still ahead", Berlin2024, UtcInstant(2024, 10, 27, 1, 15), Time(3, 0),
         Wall(2024, 10, 27, 3, 0)},
        {"Berlin, 02:15 CET: 02:15 on the dot", Berlin2024, UtcInstant(2024, 10, 27, 1, 15), Time(2, 15),
         Wall(2024, 10, 28, 2, 15)},

        // The south, and a half-hour shift.
        {"Sydney, 02:15 AEST after going back: 02:30's first coming has passed", Sydney2024,
         UtcInstant(2024, 4, 6, 16, 15), Time(2, 30), Wall(2024, 4, 8, 2, 30)},
        {"Sydney, 01:30 AEDT before going back: 02:30 comes first in an hour", Sydney2024,
         UtcInstant(2024, 4, 6, 14, 30), Time(2, 30), Wall(2024, 4, 7, 2, 30)},
        {"Lord Howe, a skipped half hour the clock has passed is tomorrow", LordHowe2024,
         UtcInstant(2024, 10, 5, 15, 40), Time(2, 15), Wall(2024, 10, 7, 2, 15)},
        {"Lord Howe, a skipped half hour still ahead is today", LordHowe2024, UtcInstant(2024, 10, 5, 15, 20),
         Time(2, 15), Wall(2024, 10, 6, 2, 15)},
    };
}

TEST(CommandMoment, PicksTheDayOnWhichTheWindowArmsTheTimeStillAhead) {
    for (const MomentCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        VirtualTime clock(c.now - kMomentEpochUnixMs); // at the instant, in UTC ...
        clock.SetZone(c.zone());                       // ... then in the zone, the instant kept
        ASSERT_EQ(clock.UtcNow(), c.now);
        const std::int64_t picked = LocalWallMsOf(PickerMoment(c.time, clock));
        EXPECT_EQ(picked, c.pickedWall) << WallText(picked) << " picked, " << WallText(c.pickedWall) << " expected";
    }
}

} // namespace
} // namespace vesperon
