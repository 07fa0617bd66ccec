#include "LocalTime.h"
#include "Moments.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesperon {
namespace {

using testing::At;
using testing::UtcInstant;
using Kind = LocalInstant::Kind;

// A zone as a list of offsets in minutes and the UTC instants they start at.
struct Rule {
    Instant from;
    int offsetMinutes;
};

ZoneOffsetAt ZoneOf(std::vector<Rule> rules) {
    return [rules = std::move(rules)](Instant utc) {
        std::int64_t offset = rules.front().offsetMinutes;
        for (const Rule& rule : rules) {
            if (rule.from <= utc) offset = rule.offsetMinutes;
        }
        return offset * kMsPerMinute;
    };
}

// Central Europe in 2024: forward at 01:00 UTC on 31 March, back at 01:00
// UTC on 27 October.
const ZoneOffsetAt kBerlin = ZoneOf({{0, 60}, {UtcInstant(2024, 3, 31, 1), 120}, {UtcInstant(2024, 10, 27, 1), 60}});
// Lord Howe Island moves by half an hour: back at 15:00 UTC on 6 April
// 2024 (02:00 local to 01:30), forward at 15:30 UTC on 5 October (02:00 to
// 02:30).
const ZoneOffsetAt kLordHowe =
    ZoneOf({{0, 660}, {UtcInstant(2024, 4, 6, 15), 630}, {UtcInstant(2024, 10, 5, 15, 30), 660}});

// Wall-clock milliseconds of a local date and time.
std::int64_t Wall(int year, int month, int day, int hour, int minute) {
    return UtcInstant(year, month, day, hour, minute);
}

struct ResolveCase {
    const char* name;
    const ZoneOffsetAt* zone;
    std::int64_t wall;
    LocalInstant expected;
};

TEST(ResolveLocalTime, FindsEveryOccurrenceOfALocalTime) {
    const ResolveCase cases[] = {
        {"summer", &kBerlin, Wall(2024, 6, 1, 12, 0), {Kind::Unique, UtcInstant(2024, 6, 1, 10)}},
        {"winter", &kBerlin, Wall(2024, 12, 1, 12, 0), {Kind::Unique, UtcInstant(2024, 12, 1, 11)}},
        {"last minute before going forward", &kBerlin, Wall(2024, 3, 31, 1, 59),
         {Kind::Unique, UtcInstant(2024, 3, 31, 0, 59)}},
        {"inside the skipped hour", &kBerlin, Wall(2024, 3, 31, 2, 30), {Kind::Skipped, 0}},
        {"first minute after going forward", &kBerlin, Wall(2024, 3, 31, 3, 0),
         {Kind::Unique, UtcInstant(2024, 3, 31, 1)}},
        {"inside the repeated hour", &kBerlin, Wall(2024, 10, 27, 2, 30),
         {Kind::Repeated, UtcInstant(2024, 10, 27, 0, 30)}},
        {"first minute after the repeated hour", &kBerlin, Wall(2024, 10, 27, 3, 0),
         {Kind::Unique, UtcInstant(2024, 10, 27, 2)}},
        {"half hour repeated", &kLordHowe, Wall(2024, 4, 7, 1, 45),
         {Kind::Repeated, UtcInstant(2024, 4, 6, 14, 45)}},
        {"half hour skipped", &kLordHowe, Wall(2024, 10, 6, 2, 15), {Kind::Skipped, 0}},
        {"just after the half hour skipped", &kLordHowe, Wall(2024, 10, 6, 2, 30),
         {Kind::Unique, UtcInstant(2024, 10, 5, 15, 30)}},
    };
    for (const ResolveCase& c : cases) {
        EXPECT_EQ(ResolveLocalTime(c.wall, *c.zone), c.expected) << c.name;
    }
}

TEST(LocalWallMs, CountsTheCalendarOnBothSidesOfTheEpoch) {
    EXPECT_EQ(LocalWallMsOf(At(0, 0, 0, 0)), kMomentEpochUnixMs);
    EXPECT_EQ(LocalWallMsOf(At(25569, 0, 0, 0)), 0); // 1 January 1970
    EXPECT_EQ(LocalWallMsOf(-1.25), kMomentEpochUnixMs - kMsPerDay + 6 * kMsPerHour);
    for (const Moment moment : {At(45000, 13, 14, 15, 16), -1.25, -700.5}) {
        EXPECT_EQ(LocalWallMsOf(MomentOfLocalWallMs(LocalWallMsOf(moment))), LocalWallMsOf(moment)) << moment;
    }
}

} // namespace
} // namespace vesperon
