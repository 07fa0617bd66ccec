#pragma once

#include "ArgumentText.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The reading of a moment, as --at takes it (and the session bus's Arm): a
// TIME (HH:MM or HH:MM:SS, 24-hour) and, before it if wanted, a DATE
// (YYYY-MM-DD); and the words that say a moment again.
namespace vesperon::cli {

// A valid date of the proleptic Gregorian calendar, years 1 to 9999.
struct CalendarDate {
    int year = 1;
    int month = 1;
    int day = 1;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// A time of day on the 24-hour clock (0-23, 0-59, 0-59), on a given date
// or, without one, the next time the wall clock shows it.
struct ClockTime {
    std::optional<CalendarDate> date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

// Whether a word has a date's shape, YYYY-MM-DD exactly: four, two and two
// digits. Only such a word is read as a date.
bool IsDateShaped(std::string_view text);

// A date-shaped word as a date of the calendar, or why it is none
// ("'2023-02-29' is not a date: ...").
Parsed<CalendarDate> ReadDate(std::string_view text);

// HH:MM or HH:MM:SS as a time of day (with no date), or why it is none
// ("'24:00' is not a time: ...").
Parsed<ClockTime> ReadTimeOfDay(std::string_view text);

// The words --at takes for a time: "YYYY-MM-DD" when it has a date, then
// "HH:MM:SS", each field zero-padded.
std::vector<std::string> MomentWords(const ClockTime& time);

} // namespace vesperon::cli
