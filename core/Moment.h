#pragma once

#include <cstdint>

namespace vesperon {

// A point in local time: days since 30 December 1899 00:00. The whole part
// is the date, the fraction the time of day. Before the epoch the value is
// negative and the time of day is subtracted: -1.25 is 29 Dec 1899 06:00.
using Moment = double;

// The units a moment's time of day is counted in.
inline constexpr std::int64_t kMsPerSecond = 1'000;
inline constexpr std::int64_t kMsPerMinute = 60'000;
inline constexpr std::int64_t kMsPerHour = 3'600'000;
inline constexpr std::int64_t kMsPerDay = 86'400'000;

} // namespace vesperon
