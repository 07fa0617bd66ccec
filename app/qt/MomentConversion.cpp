#include "MomentConversion.h"

#include <cmath>
#include <cstdint>

namespace vesperon::qt {
namespace {

const QDate kMomentEpoch(1899, 12, 30);

struct Parts {
    std::int64_t day;     // signed day number
    std::int64_t msOfDay; // milliseconds into that day
};

// Rounded to the millisecond, as the core rounds, so that a value the
// window shows is the value the handlers compute with.
Parts Split(Moment moment) {
    const bool negative = std::signbit(moment);
    const auto total = static_cast<std::int64_t>(std::nearbyint(std::fabs(moment) * static_cast<double>(kMsPerDay)));
    const std::int64_t magnitude = total / kMsPerDay;
    return {negative ? -magnitude : magnitude, total % kMsPerDay};
}

} // namespace

QDate DateOf(Moment moment) {
    return kMomentEpoch.addDays(Split(moment).day);
}

QTime TimeOf(Moment moment) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(Split(moment).msOfDay));
}

Moment MomentOf(QDate date, QTime time) {
    const auto day = static_cast<double>(kMomentEpoch.daysTo(date));
    const double fraction = static_cast<double>(time.msecsSinceStartOfDay()) / static_cast<double>(kMsPerDay);
    return day >= 0 ? day + fraction : day - fraction;
}

} // namespace vesperon::qt
