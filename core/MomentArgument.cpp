/*
 * Reads the words of --at: ReadTimeOfDay takes HH:MM or HH:MM:SS, and ReadDate takes a word
 * IsDateShaped has already passed. MomentWords writes a ClockTime back as those words. Each reader
 * checks the shape before the ranges, so "24:00" is refused for its hour, not its shape. Every
 * message starts with the quoted text.
 */
#include "MomentArgument.h"

#include "IntegerText.h"

#include <array>
#include <chrono>
#include <cstddef>

namespace vesperon::cli {
namespace {

int DigitsValue(std::string_view digits) {
    // Used only on places IsDateShaped has shown to be digits, so the whole substring is read.
    return static_cast<int>(LeadingDigits(digits).value);
}

} // namespace

// The hour may have one digit (7:30), minutes and seconds always have two,
// so 7:5 is not read as 7:05 or 7:50.
Parsed<ClockTime> ReadTimeOfDay(std::string_view text) {
    const auto refuse = [text](const std::string& why) {
        return UsageError{Quoted(text) + " is not a time: " + why};
    };
    constexpr std::string_view kShape = "it takes HH:MM or HH:MM:SS";
    std::string_view rest = text;
    const auto take = [&rest](std::size_t fewest, std::size_t most) -> std::optional<int> {
        const Digits digits = LeadingDigits(rest);
        // A count outside fewest to most refuses the part: "7:5" has one minute digit.
        if (digits.count < fewest || digits.count > most) return std::nullopt;
        rest.remove_prefix(digits.count);
        return static_cast<int>(digits.value);
    };
    const auto takeColon = [&rest] {
        if (rest.empty() || rest.front() != ':') return false;
        rest.remove_prefix(1);
        return true;
    };

    const std::optional<int> hour = take(1, 2);
    if (!hour || !takeColon()) return refuse(std::string(kShape));
    const std::optional<int> minute = take(2, 2);
    if (!minute) return refuse(std::string(kShape));
    // The seconds stay 0 when the text ends after the minutes.
    std::optional<int> second = 0;
    if (!rest.empty()) {
        if (!takeColon()) return refuse(std::string(kShape));
        second = take(2, 2);
        // Any text after the seconds is refused.
        if (!second || !rest.empty()) return refuse(std::string(kShape));
    }
    if (*hour > 23) return refuse("the hour must be from 00 to 23");
    if (*minute > 59) return refuse("the minute must be from 00 to 59");
    if (*second > 59) return refuse("the second must be from 00 to 59");
    return ClockTime{std::nullopt, *hour, *minute, *second};
}

bool IsDateShaped(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    constexpr std::array<std::size_t, 8> kDigitPlaces = {0, 1, 2, 3, 5, 6, 8, 9};
    for (const std::size_t place : kDigitPlaces) {
        if (!IsDigit(text[place])) return false;
    }
    return true;
}

Parsed<CalendarDate> ReadDate(std::string_view text) {
    const auto refuse = [text](const std::string& why) {
        return UsageError{Quoted(text) + " is not a date: " + why};
    };
    constexpr std::array<std::string_view, 12> kMonthNames = {"January", "February", "March",     "April",
                                                              "May",     "June",     "July",      "August",
                                                              "September", "October", "November", "December"};
    // The fixed offsets assume a date-shaped word, so IsDateShaped must pass first.
    const CalendarDate date{DigitsValue(text.substr(0, 4)), DigitsValue(text.substr(5, 2)),
                            DigitsValue(text.substr(8, 2))};
    // Four digits cap the year at 9999, so only 0000 needs refusing.
    if (date.year < 1) return refuse("the year must be from 0001 to 9999");
    if (date.month < 1 || date.month > 12) return refuse("the month must be from 01 to 12");
    using namespace std::chrono;
    // chrono's last day of the month follows leap years: February has 29 days in 2024 and 28 in
    // 2023, so "2023-02-29" is told 01 to 28. The month was checked above, so month - 1 indexes
    // the names.
    const auto length =
        static_cast<int>(static_cast<unsigned>((year{date.year} / month{static_cast<unsigned>(date.month)} / last).day()));
    if (date.day < 1 || date.day > length) {
        return refuse("the day must be from 01 to " + IntToStr(length) + " in " +
                      std::string(kMonthNames[static_cast<std::size_t>(date.month - 1)]) + " " +
                      IntToStr(date.year));
    }
    return date;
}

std::vector<std::string> MomentWords(const ClockTime& time) {
    const auto padded = [](int value, std::size_t width) {
        std::string digits = IntToStr(value);
        // Zero-pads short numbers to the width and never cuts longer ones: year 5 gives "0005".
        return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
    };
    std::vector<std::string> words;
    if (time.date) {
        words.push_back(padded(time.date->year, 4) + "-" + padded(time.date->month, 2) + "-" +
                        padded(time.date->day, 2));
    }
    // Seconds are always written, so "7:30" comes back as "07:30:00".
    words.push_back(padded(time.hour, 2) + ":" + padded(time.minute, 2) + ":" + padded(time.second, 2));
    return words;
}

} // namespace vesperon::cli
