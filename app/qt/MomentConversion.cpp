#include "MomentConversion.h"

#include "CalendarTime.h"

namespace vesperon::qt {
namespace {

const QDate kMomentEpoch(1899, 12, 30);

} // namespace

QDate DateOf(Moment moment) {
    return kMomentEpoch.addDays(DecodeMoment(moment).DayNumber());
}

QTime TimeOf(Moment moment) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(DecodeMoment(moment).msOfDay));
}

Moment MomentOf(QDate date, QTime time) {
    return EncodeMoment(kMomentEpoch.daysTo(date), time.msecsSinceStartOfDay());
}

} // namespace vesperon::qt
