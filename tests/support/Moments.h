#pragma once

#include "LocalTime.h"
#include "TimeArithmetic.h"

#include <chrono>
#include <string>

namespace vesperon::testing {

// A day number at h:m:s.ms, as the tests write their moments; before the
// epoch the time of day is subtracted, as a Moment counts it.
inline Moment At(double day, int h, int m, int s, int ms = 0) {
    const double fraction = (h * 3'600'000.0 + m * 60'000.0 + s * 1'000.0 + ms) / 86'400'000.0;
    return day >= 0 ? day + fraction : day - fraction;
}

// The instant of a UTC date and time, for writing zone changes and
// expected instants.
inline Instant UtcInstant(int year, int month, int day, int hour, int minute = 0) {
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                        std::chrono::day{static_cast<unsigned>(day)}};
    return duration_cast<milliseconds>(date.time_since_epoch()).count() + hour * kMsPerHour + minute * kMsPerMinute;
}

// "HH:MM" of a wall-clock count (local, or UTC), as the tests' clocks give
// the tray hint its time of day.
inline std::string HoursAndMinutesOf(std::int64_t wallMs) {
    const std::int64_t ofDay = ((wallMs % kMsPerDay) + kMsPerDay) % kMsPerDay;
    // Written out by hand: a long countdown in virtual time asks for it
    // every second.
    const auto hours = static_cast<char>(ofDay / kMsPerHour);
    const auto minutes = static_cast<char>(ofDay % kMsPerHour / kMsPerMinute);
    return {static_cast<char>('0' + hours / 10), static_cast<char>('0' + hours % 10), ':',
            static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10)};
}

} // namespace vesperon::testing
