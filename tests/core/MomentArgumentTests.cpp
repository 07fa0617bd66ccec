// The reading of a moment as one table of --at's arguments and what they
// say: every form of a time of day and a date, and every mistake with the
// exact reason given for it.
#include "CommandLineCases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesperon::cli {
namespace {

// This is the tail of every refusal for a time of the wrong shape, as opposed to one with numbers
// out of range. Wrong shapes include a one-digit minute ('7:5') or second ('12:00:0'), a
// three-digit hour, a fourth or empty part, a suffix such as 'pm' and a leading minus. Each case
// puts the quoted argument in front of it.
const std::string kTimeShape = " is not a time: it takes HH:MM or HH:MM:SS";

// Each row pairs the words after the program with how they must read. That is At or AtOn with the
// action, hour, minute and second, or Refused with the exact line. '--restart' gives the same
// result before or after the moment. A date takes the next word as its time, so a second date
// there ('2024-12-31 2024-12-31') is refused as a time.
std::vector<Case> Cases() {
    // The rows fix the order of checks. '99:99:99' names only the hour, the first field out of
    // range. '2024-4-1' lacks a two-digit month and day, so it is reported as neither form. The
    // day limit follows the leap rule: 29 February exists in 2024 and 2000, but February has only
    // 28 days in 2023 and 1900.
    return {
        // TIME: 24-hour, the hour with one digit or two.
        {{"--at", "23:30"}, At(kShutdown, 23, 30, 0)},
        {{"--at", "07:05"}, At(kShutdown, 7, 5, 0)},
        {{"--at", "7:05"}, At(kShutdown, 7, 5, 0)},
        {{"--at", "00:00"}, At(kShutdown, 0, 0, 0)},
        {{"--at", "12:00:30"}, At(kShutdown, 12, 0, 30)},
        {{"--at", "23:59:59"}, At(kShutdown, 23, 59, 59)},
        {{"--restart", "--at", "06:00"}, At(kRestart, 6, 0, 0)},
        {{"--at", "06:00", "--restart"}, At(kRestart, 6, 0, 0)},

        // DATE TIME. A date in the past is the window's to refuse.
        {{"--at", "2024-12-31", "23:30"}, AtOn(kShutdown, {2024, 12, 31}, 23, 30, 0)},
        {{"--at", "2024-02-29", "12:00"}, AtOn(kShutdown, {2024, 2, 29}, 12, 0, 0)},
        {{"--at", "2000-02-29", "12:00"}, AtOn(kShutdown, {2000, 2, 29}, 12, 0, 0)},
        {{"--at", "2024-04-30", "8:00:15"}, AtOn(kShutdown, {2024, 4, 30}, 8, 0, 15)},
        {{"--at", "0001-01-01", "00:00"}, AtOn(kShutdown, {1, 1, 1}, 0, 0, 0)},
        {{"--at", "9999-12-31", "23:59:59"}, AtOn(kShutdown, {9999, 12, 31}, 23, 59, 59)},
        {{"--at", "2020-01-01", "12:00"}, AtOn(kShutdown, {2020, 1, 1}, 12, 0, 0)},
        {{"--restart", "--at", "2024-12-31", "23:30"}, AtOn(kRestart, {2024, 12, 31}, 23, 30, 0)},
        {{"--at", "2024-12-31", "23:30", "--restart"}, AtOn(kRestart, {2024, 12, 31}, 23, 30, 0)},

        // Times out of range.
        {{"--at", "24:00"}, Refused("'24:00' is not a time: the hour must be from 00 to 23")},
        {{"--at", "12:60"}, Refused("'12:60' is not a time: the minute must be from 00 to 59")},
        {{"--at", "12:00:60"}, Refused("'12:00:60' is not a time: the second must be from 00 to 59")},
        {{"--at", "99:99:99"}, Refused("'99:99:99' is not a time: the hour must be from 00 to 23")},
        // Times of another shape.
        {{"--at", "7:5"}, Refused("'7:5'" + kTimeShape)},
        {{"--at", "123:00"}, Refused("'123:00'" + kTimeShape)},
        {{"--at", "12:345"}, Refused("'12:345'" + kTimeShape)},
        {{"--at", "12:00:0"}, Refused("'12:00:0'" + kTimeShape)},
        {{"--at", "12:00:00:00"}, Refused("'12:00:00:00'" + kTimeShape)},
        {{"--at", "12:"}, Refused("'12:'" + kTimeShape)},
        {{"--at", ":30"}, Refused("':30'" + kTimeShape)},
        {{"--at", "12:30pm"}, Refused("'12:30pm'" + kTimeShape)},
        {{"--at", "-1:00"}, Refused("'-1:00'" + kTimeShape)},
        {{"--at", "2024-12-31", "2024-12-31"}, Refused("'2024-12-31'" + kTimeShape)},
        {{"--at", "2024-12-31", "24:00"}, Refused("'24:00' is not a time: the hour must be from 00 to 23")},
        // Neither a time nor a date.
        {{"--at", "1230"}, Refused("'1230' is neither a date (YYYY-MM-DD) nor a time (HH:MM or HH:MM:SS)")},
        {{"--at", "noon"}, Refused("'noon' is neither a date (YYYY-MM-DD) nor a time (HH:MM or HH:MM:SS)")},
        {{"--at", "12.30"}, Refused("'12.30' is neither a date (YYYY-MM-DD) nor a time (HH:MM or HH:MM:SS)")},
        {{"--at", "2024-4-1", "12:00"}, Refused("'2024-4-1' is neither a date (YYYY-MM-DD) nor a time (HH:MM or HH:MM:SS)")},
        // Dates the calendar does not have.
        {{"--at", "2024-13-01", "12:00"}, Refused("'2024-13-01' is not a date: the month must be from 01 to 12")},
        {{"--at", "2024-00-10", "12:00"}, Refused("'2024-00-10' is not a date: the month must be from 01 to 12")},
        {{"--at", "2024-04-31", "12:00"}, Refused("'2024-04-31' is not a date: the day must be from 01 to 30 in April 2024")},
        {{"--at", "2023-02-29", "12:00"}, Refused("'2023-02-29' is not a date: the day must be from 01 to 28 in February 2023")},
        {{"--at", "1900-02-29", "12:00"}, Refused("'1900-02-29' is not a date: the day must be from 01 to 28 in February 1900")},
        {{"--at", "2024-01-00", "12:00"}, Refused("'2024-01-00' is not a date: the day must be from 01 to 31 in January 2024")},
        {{"--at", "2024-01-32", "12:00"}, Refused("'2024-01-32' is not a date: the day must be from 01 to 31 in January 2024")},
        {{"--at", "0000-01-01", "12:00"}, Refused("'0000-01-01' is not a date: the year must be from 0001 to 9999")},
    };
}

// The whole table runs in one test through ExpectEachCase, so a new form or mistake is one more
// row in Cases.
TEST(MomentArgument, ReadsEveryFormAndGivesTheReasonForEveryMistake) {
    ExpectEachCase(Cases());
}

} // namespace
} // namespace vesperon::cli
