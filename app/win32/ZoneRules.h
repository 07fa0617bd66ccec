#pragma once

#include "LocalTime.h"

#include <windows.h>

#include <string>

namespace vesperon::win32 {

// The wall clock now.
Instant CurrentInstant();

// The offset east of UTC, in milliseconds, that a zone has at an instant,
// by the system's rules for that year (its dynamic rules, past changes
// included), or its standard offset that year where daylight saving is
// switched off (DynamicDaylightTimeDisabled). A null zone is the one the
// system is set to.
std::int64_t ZoneOffsetMsAt(const DYNAMIC_TIME_ZONE_INFORMATION* zone, Instant utc);

// The local time of day of an instant in the user's short time format.
std::string ShortTimeTextOf(Instant instant);

// The instant a local date and time names in a zone (null: the system's),
// by the same rules.
LocalInstant InstantOfLocal(Moment local, const DYNAMIC_TIME_ZONE_INFORMATION* zone);

} // namespace vesperon::win32
