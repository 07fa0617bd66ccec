#include "CalendarTime.h"

#include <chrono>
#include <cmath>

namespace vesperon {
namespace {

using namespace std::chrono;

constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};

} // namespace

MomentParts DecodeMoment(Moment moment) {
    const bool negative = std::signbit(moment);
    // nearbyint rounds ties to even in the default rounding mode; rounding
    // the whole value, not its fraction alone, absorbs the representation
    // error of the double the same way for the date and the time of day.
    const auto total = static_cast<std::int64_t>(std::nearbyint(std::fabs(moment) * static_cast<double>(kMsPerDay)));
    return {negative, total / kMsPerDay, total % kMsPerDay};
}

Moment EncodeMoment(std::int64_t dayNumber, std::int64_t msOfDay) {
    const auto day = static_cast<double>(dayNumber);
    const double fraction = static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
    return dayNumber < 0 ? day - fraction : day + fraction;
}

CivilTime CivilOf(Moment moment) {
    const MomentParts parts = DecodeMoment(moment);
    const year_month_day date{kEpoch + days{parts.DayNumber()}};
    CivilTime civil;
    civil.year = static_cast<int>(date.year());
    civil.month = static_cast<int>(static_cast<unsigned>(date.month()));
    civil.day = static_cast<int>(static_cast<unsigned>(date.day()));
    civil.hour = static_cast<int>(parts.msOfDay / kMsPerHour);
    civil.minute = static_cast<int>(parts.msOfDay % kMsPerHour / kMsPerMinute);
    civil.second = static_cast<int>(parts.msOfDay % kMsPerMinute / kMsPerSecond);
    civil.millisecond = static_cast<int>(parts.msOfDay % kMsPerSecond);
    return civil;
}

Moment MomentOf(const CivilTime& civil) {
    const sys_days date = sys_days{year{civil.year} / month{static_cast<unsigned>(civil.month)} /
                                   day{static_cast<unsigned>(civil.day)}};
    const std::int64_t msOfDay = static_cast<std::int64_t>(civil.hour) * kMsPerHour +
                                 static_cast<std::int64_t>(civil.minute) * kMsPerMinute +
                                 static_cast<std::int64_t>(civil.second) * kMsPerSecond + civil.millisecond;
    return EncodeMoment((date - kEpoch).count(), msOfDay);
}

} // namespace vesperon
