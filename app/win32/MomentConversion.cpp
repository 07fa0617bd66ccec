// The clock and the date-time pickers speak SYSTEMTIME, the model speaks
// Moment. The calendar arithmetic is the core's, so both front ends and the
// tests count days alike; only the copying of the fields is here.
#include "MomentConversion.h"

#include <chrono>

namespace vesperon::win32 {

int DayOfWeek(const CivilTime& civil) {
    using namespace std::chrono;
    const sys_days date = sys_days{year{civil.year} / month{static_cast<unsigned>(civil.month)} /
                                   day{static_cast<unsigned>(civil.day)}};
    return static_cast<int>(weekday{date}.c_encoding());
}

SYSTEMTIME SystemTimeOf(Moment moment) {
    const CivilTime civil = CivilOf(moment);
    SYSTEMTIME value{};
    value.wYear = static_cast<WORD>(civil.year);
    value.wMonth = static_cast<WORD>(civil.month);
    value.wDayOfWeek = static_cast<WORD>(DayOfWeek(civil));
    value.wDay = static_cast<WORD>(civil.day);
    value.wHour = static_cast<WORD>(civil.hour);
    value.wMinute = static_cast<WORD>(civil.minute);
    value.wSecond = static_cast<WORD>(civil.second);
    value.wMilliseconds = static_cast<WORD>(civil.millisecond);
    return value;
}

Moment MomentOf(const SYSTEMTIME& value) {
    return vesperon::MomentOf(CivilTime{value.wYear, value.wMonth, value.wDay, value.wHour, value.wMinute,
                                        value.wSecond, value.wMilliseconds});
}

} // namespace vesperon::win32
