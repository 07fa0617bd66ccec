#pragma once

#include "CalendarTime.h"

#include <windows.h>

namespace vesperon::win32 {

// The calendar fields of a moment are the core's CivilTime, CivilOf and
// MomentOf(const CivilTime&).

// 0 is Sunday, as SYSTEMTIME counts.
int DayOfWeek(const CivilTime& civil);

// A Moment as the clock and the date-time picker speak it, and back.
SYSTEMTIME SystemTimeOf(Moment moment);
Moment MomentOf(const SYSTEMTIME& value);

} // namespace vesperon::win32
