#pragma once

#include "Moment.h"

#include <cstdint>
#include <string>

namespace vesperon {

// A timer period in milliseconds.
using Interval = std::uint32_t;

inline constexpr std::int64_t kLongestInterval = 0xFFFF'FFFF;

// The same date and hour, minute and second, with the milliseconds dropped.
Moment TruncateToSecond(Moment moment);

// The calendar day number of a moment (negative before the epoch), as the
// second-cutting decodes it.
std::int64_t DayNumberOf(Moment moment);

// The date of dateSource with the time of day of timeSource.
Moment WithDateOf(Moment dateSource, Moment timeSource);

// The exact delay of hours, minutes and seconds in milliseconds. Negative
// fields simply reduce the sum. No wrap-around: 64 bits hold any inputs.
std::int64_t DelayFromFields(std::int32_t hours, std::int32_t minutes, std::int32_t seconds);

// The distance between two moments in whole milliseconds, never negative,
// the same in either order. The product is truncated, not rounded, so a
// whole hour may come out one millisecond short. Kept as the one exact
// definition of that distance, though only its test calls it now: Set Time
// is measured on the wall clock (WallClockDeadline), not between Moments.
std::int64_t DelayBetween(Moment a, Moment b);

// A timer period for a delay given by the user; raises a plain Error when
// the delay is not between 1 ms and the longest period a timer can run.
Interval FieldDelayInterval(std::int32_t hours, std::int32_t minutes, std::int32_t seconds);


// A timer period from one instant on the wall clock to another, both in
// milliseconds of the same count; raises a plain Error when the deadline is
// not after now, or lies 2^32 ms or more ahead.
Interval IntervalToDeadline(std::int64_t nowMs, std::int64_t deadlineMs);

struct TimeLeft {
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    friend bool operator==(const TimeLeft&, const TimeLeft&) = default;
};

// Hours, minutes and seconds of a count of milliseconds, truncated toward
// zero; a negative count gives parts that are zero or negative.
TimeLeft SplitTimeLeft(std::int64_t ms);

// "h:m:s" with no padding; negative parts keep their "-".
std::string FormatTimeLeft(const TimeLeft& left);

} // namespace vesperon
