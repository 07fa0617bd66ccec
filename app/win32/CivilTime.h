#pragma once

#include "TimeArithmetic.h"

#include <windows.h>

#include <cstdint>

namespace vesperon::win32 {

// A local date and time as the system's clock and the date-time picker
// give it (the fields of a SYSTEMTIME, without the day of the week).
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

// Before the epoch the day number is negative and the time of day is
// subtracted from it: -1.25 is 29 December 1899 06:00.
Moment MomentOf(const CivilTime& civil);
CivilTime CivilOf(Moment moment);

} // namespace vesperon::win32

namespace vesperon::win32 {

// 0 is Sunday, as SYSTEMTIME counts.
int DayOfWeek(const CivilTime& civil);

} // namespace vesperon::win32

namespace vesperon::win32 {

// A Moment as the clock and the date-time picker speak it, and back.
SYSTEMTIME SystemTimeOf(Moment moment);
Moment MomentOf(const SYSTEMTIME& value);

} // namespace vesperon::win32
