#include "CivilTime.h"

#include <chrono>
#include <cmath>

namespace vesperon::win32 {
namespace {

using namespace std::chrono;

constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};

} // namespace

Moment MomentOf(const CivilTime& civil) {
    const sys_days date = sys_days{year{civil.year} / month{static_cast<unsigned>(civil.month)} /
                                   day{static_cast<unsigned>(civil.day)}};
    const auto dayNumber = static_cast<double>((date - kEpoch).count());
    const double msOfDay = static_cast<double>(static_cast<std::int64_t>(civil.hour) * kMsPerHour +
                                               static_cast<std::int64_t>(civil.minute) * kMsPerMinute +
                                               static_cast<std::int64_t>(civil.second) * kMsPerSecond +
                                               civil.millisecond);
    const double fraction = msOfDay / static_cast<double>(kMsPerDay);
    return dayNumber < 0 ? dayNumber - fraction : dayNumber + fraction;
}

CivilTime CivilOf(Moment moment) {
    double whole = std::trunc(moment);
    auto msOfDay = static_cast<std::int64_t>(std::llround(std::fabs(moment - whole) * static_cast<double>(kMsPerDay)));
    if (msOfDay >= kMsPerDay) {
        // Rounding reached the next midnight (away from the epoch).
        msOfDay -= kMsPerDay;
        whole += moment < 0 ? -1.0 : 1.0;
    }
    const year_month_day date{kEpoch + days{static_cast<std::int64_t>(whole)}};
    CivilTime civil;
    civil.year = static_cast<int>(date.year());
    civil.month = static_cast<int>(static_cast<unsigned>(date.month()));
    civil.day = static_cast<int>(static_cast<unsigned>(date.day()));
    civil.hour = static_cast<int>(msOfDay / kMsPerHour);
    civil.minute = static_cast<int>(msOfDay % kMsPerHour / kMsPerMinute);
    civil.second = static_cast<int>(msOfDay % kMsPerMinute / kMsPerSecond);
    civil.millisecond = static_cast<int>(msOfDay % kMsPerSecond);
    return civil;
}

} // namespace vesperon::win32

namespace vesperon::win32 {

int DayOfWeek(const CivilTime& civil) {
    using namespace std::chrono;
    const sys_days date = sys_days{year{civil.year} / month{static_cast<unsigned>(civil.month)} /
                                   day{static_cast<unsigned>(civil.day)}};
    return static_cast<int>(weekday{date}.c_encoding());
}

} // namespace vesperon::win32

namespace vesperon::win32 {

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
    return MomentOf(CivilTime{value.wYear, value.wMonth, value.wDay, value.wHour, value.wMinute, value.wSecond,
                              value.wMilliseconds});
}

} // namespace vesperon::win32
