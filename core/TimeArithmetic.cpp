#include "TimeArithmetic.h"

#include "CalendarTime.h"
#include "Error.h"

#include <cmath>

namespace vesperon {

Moment TruncateToSecond(Moment moment) {
    const MomentParts d = DecodeMoment(moment);
    const std::int64_t wholeSeconds = d.msOfDay - d.msOfDay % kMsPerSecond;
    const double magnitude = static_cast<double>(d.days) +
                             static_cast<double>(wholeSeconds) / static_cast<double>(kMsPerDay);
    return d.negative ? -magnitude : magnitude;
}

std::int64_t DayNumberOf(Moment moment) {
    return DecodeMoment(moment).DayNumber();
}

Moment WithDateOf(Moment dateSource, Moment timeSource) {
    const double date = std::trunc(dateSource);
    const double timeOfDay = std::fabs(timeSource - std::trunc(timeSource));
    return date >= 0 ? date + timeOfDay : date - timeOfDay;
}

std::int64_t DelayFromFields(std::int32_t hours, std::int32_t minutes, std::int32_t seconds) {
    return std::int64_t{hours} * kMsPerHour + std::int64_t{minutes} * kMsPerMinute +
           std::int64_t{seconds} * kMsPerSecond;
}

std::int64_t DelayBetween(Moment a, Moment b) {
    const double difference = a > b ? a - b : b - a;
    const double product = difference * static_cast<double>(kMsPerDay);
    return static_cast<std::int64_t>(product);
}

Interval FieldDelayInterval(std::int32_t hours, std::int32_t minutes, std::int32_t seconds) {
    const std::int64_t total = DelayFromFields(hours, minutes, seconds);
    if (total < 1) {
        throw Error("The delay must be at least one second", "EDelayError");
    }
    if (total > kLongestInterval) {
        throw Error("The delay must not be longer than 1193 hours, 2 minutes and 47 seconds", "EDelayError");
    }
    return static_cast<Interval>(total);
}

namespace {

Interval CheckedDistance(bool passed, std::int64_t delay) {
    if (passed) throw Error("The chosen date and time has already passed", "EDelayError");
    if (delay > kLongestInterval) {
        throw Error("The chosen date and time is too far ahead: it must lie at most 49 days, "
                    "17 hours, 2 minutes and 47 seconds ahead",
                    "EDelayError");
    }
    return static_cast<Interval>(delay);
}

} // namespace

Interval IntervalToDeadline(std::int64_t nowMs, std::int64_t deadlineMs) {
    return CheckedDistance(deadlineMs <= nowMs, deadlineMs - nowMs);
}

TimeLeft SplitTimeLeft(std::int64_t ms) {
    return {ms / kMsPerHour, (ms % kMsPerHour) / kMsPerMinute, (ms % kMsPerMinute) / kMsPerSecond};
}

std::string FormatTimeLeft(const TimeLeft& left) {
    return std::to_string(left.hours) + ":" + std::to_string(left.minutes) + ":" +
           std::to_string(left.seconds);
}

} // namespace vesperon
