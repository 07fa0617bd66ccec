#include "CommandMoment.h"

#include "CalendarTime.h"

namespace vesperon {
namespace {

bool HasPassed(Moment local, Moment now, IClock& clock) {
    const LocalInstant instant = clock.InstantOf(local);
    if (instant.kind == LocalInstant::Kind::Skipped) return LocalWallMsOf(local) <= LocalWallMsOf(now);
    return instant.first <= clock.UtcNow();
}

} // namespace

Moment PickerMoment(const cli::ClockTime& time, IClock& clock) {
    if (time.date) {
        return MomentOf(CivilTime{time.date->year, time.date->month, time.date->day, time.hour, time.minute,
                                  time.second, 0});
    }
    const std::int64_t msOfDay = time.hour * kMsPerHour + time.minute * kMsPerMinute + time.second * kMsPerSecond;
    const Moment now = clock.LocalNow();
    const std::int64_t today = DayNumberOf(now);
    const Moment todays = EncodeMoment(today, msOfDay);
    return HasPassed(todays, now, clock) ? EncodeMoment(today + 1, msOfDay) : todays;
}

} // namespace vesperon
