#pragma once

#include "LocalTime.h"
#include "Moments.h"
#include "VirtualTime.h"

#include <vector>

namespace vesperon::testing {

// Three zones as tzdata has them in 2024: one in the north, one in the
// south, and one whose clocks move by half an hour.
inline VirtualZone Berlin2024() {
    return {"Europe/Berlin", 60, {{UtcInstant(2024, 3, 31, 1), 120}, {UtcInstant(2024, 10, 27, 1), 60}}};
}
inline VirtualZone Sydney2024() {
    return {"Australia/Sydney", 660, {{UtcInstant(2024, 4, 6, 16), 600}, {UtcInstant(2024, 10, 5, 16), 660}}};
}
inline VirtualZone LordHowe2024() {
    return {"Australia/Lord_Howe", 660, {{UtcInstant(2024, 4, 6, 15), 630}, {UtcInstant(2024, 10, 5, 15, 30), 660}}};
}

// A local date and time in a zone and the instant it names there, the
// same on every platform: the zone's tzdata name, its name in the Windows
// registry, and the zone in virtual time.
struct ZoneCase {
    const char* what;
    VirtualZone (*zone)();
    const char* windowsZone;
    std::int64_t localWall; // the local date and time, counted as if UTC
    LocalInstant expected;
};

inline std::vector<ZoneCase> ZoneCases() {
    using Kind = LocalInstant::Kind;
    const auto wall = [](int y, int mo, int d, int h, int mi) { return UtcInstant(y, mo, d, h, mi); };
    constexpr const char* kBerlin = "W. Europe Standard Time";
    constexpr const char* kSydney = "AUS Eastern Standard Time";
    constexpr const char* kLordHowe = "Lord Howe Standard Time";
    return {
        {"Berlin summer", Berlin2024, kBerlin, wall(2024, 7, 1, 12, 0), {Kind::Unique, UtcInstant(2024, 7, 1, 10)}},
        {"Berlin, morning after going forward", Berlin2024, kBerlin, wall(2024, 3, 31, 9, 0),
         {Kind::Unique, UtcInstant(2024, 3, 31, 7)}},
        {"Berlin, in the skipped hour", Berlin2024, kBerlin, wall(2024, 3, 31, 2, 30), {Kind::Skipped, 0}},
        {"Berlin, morning after going back", Berlin2024, kBerlin, wall(2024, 10, 27, 9, 0),
         {Kind::Unique, UtcInstant(2024, 10, 27, 8)}},
        {"Berlin, in the repeated hour", Berlin2024, kBerlin, wall(2024, 10, 27, 2, 30),
         {Kind::Repeated, UtcInstant(2024, 10, 27, 0, 30)}},
        {"Sydney, morning after going back", Sydney2024, kSydney, wall(2024, 4, 7, 9, 0),
         {Kind::Unique, UtcInstant(2024, 4, 6, 23)}},
        {"Sydney, in the repeated hour", Sydney2024, kSydney, wall(2024, 4, 7, 2, 30),
         {Kind::Repeated, UtcInstant(2024, 4, 6, 15, 30)}},
        {"Sydney, in the skipped hour", Sydney2024, kSydney, wall(2024, 10, 6, 2, 30), {Kind::Skipped, 0}},
        {"Sydney, morning after going forward", Sydney2024, kSydney, wall(2024, 10, 6, 9, 0),
         {Kind::Unique, UtcInstant(2024, 10, 5, 22)}},
        {"Lord Howe, morning after half an hour back", LordHowe2024, kLordHowe, wall(2024, 4, 7, 9, 0),
         {Kind::Unique, UtcInstant(2024, 4, 6, 22, 30)}},
        {"Lord Howe, in the repeated half hour", LordHowe2024, kLordHowe, wall(2024, 4, 7, 1, 45),
         {Kind::Repeated, UtcInstant(2024, 4, 6, 14, 45)}},
        {"Lord Howe, in the skipped half hour", LordHowe2024, kLordHowe, wall(2024, 10, 6, 2, 15), {Kind::Skipped, 0}},
        {"Lord Howe, morning after half an hour forward", LordHowe2024, kLordHowe, wall(2024, 10, 6, 9, 0),
         {Kind::Unique, UtcInstant(2024, 10, 5, 22)}},
    };
}

} // namespace vesperon::testing
