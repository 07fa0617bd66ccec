#pragma once

#include "Moment.h"

#include <cstdint>

namespace vesperon {

// A moment taken apart the one way every layer reads it: the whole value
// is rounded to the millisecond (ties to even), so a date or time a front
// end shows is the one the handlers compute with.
struct MomentParts {
    bool negative = false;    // before the epoch (the sign bit: -0.5 is 30 Dec 1899 12:00, as 0.5 is)
    std::int64_t days = 0;    // whole days from the epoch, without the sign
    std::int64_t msOfDay = 0; // milliseconds into that day, 0 to 86 399 999
    std::int64_t DayNumber() const { return negative ? -days : days; }
};

MomentParts DecodeMoment(Moment moment);

// The moment of a day number and a time of day; before the epoch the time
// of day is subtracted from the (negative) day number.
Moment EncodeMoment(std::int64_t dayNumber, std::int64_t msOfDay);

// A local date and time as calendars and clocks give it (the proleptic
// Gregorian calendar).
struct CivilTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

CivilTime CivilOf(Moment moment);
Moment MomentOf(const CivilTime& civil);

} // namespace vesperon
