#pragma once

#include "TimeArithmetic.h"

#include <cstdint>
#include <functional>

namespace vesperon {

// A point on the wall clock as the whole world counts it: milliseconds
// since 1 January 1970 00:00 UTC.
using Instant = std::int64_t;

// 30 December 1899, the Moment epoch, counted as an Instant.
inline constexpr Instant kMomentEpochUnixMs = -2'209'161'600'000;

// What a local date and time names under a zone's rules.
struct LocalInstant {
    enum class Kind {
        Unique,   // an ordinary time
        Repeated, // the clocks go back over it: it comes twice
        Skipped,  // the clocks go forward over it: it never comes
    };
    Kind kind = Kind::Unique;
    Instant first = 0; // its first occurrence (nothing for a skipped time)
    friend bool operator==(const LocalInstant&, const LocalInstant&) = default;
};

// A local date and time counted like an Instant, as if the zone were UTC:
// the milliseconds the calendar shows since 1 January 1970 00:00.
std::int64_t LocalWallMsOf(Moment local);
Moment MomentOfLocalWallMs(std::int64_t wallMs);

// The zone's offset east of UTC, in milliseconds, at an instant: the one
// question every system answers without ambiguity.
using ZoneOffsetAt = std::function<std::int64_t(Instant)>;

// The instant a local date and time names. Each offset the zone has around
// that time is tried, and kept when the zone really has it at the instant
// it gives: none kept means the time is skipped, two mean it comes twice.
LocalInstant ResolveLocalTime(std::int64_t localWallMs, const ZoneOffsetAt& offsetAt);

} // namespace vesperon
