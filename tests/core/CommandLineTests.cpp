// The command line's grammar as one table of arguments and what they say:
// every form of a duration, a time of day and a date, and every mistake
// with the exact reason given for it, since that line is all a user sees.
#include "CommandLine.h"
#include "IntegerText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vesperon::cli {

// Readable failures: found by argument-dependent lookup, so outside the
// unnamed namespace.
void PrintTo(const Delay& d, std::ostream* out) {
    *out << "Delay{" << d.hours << ", " << d.minutes << ", " << d.seconds << "}";
}
void PrintTo(const ClockTime& t, std::ostream* out) {
    *out << "ClockTime{";
    if (t.date) *out << t.date->year << "-" << t.date->month << "-" << t.date->day << " ";
    *out << t.hour << ":" << t.minute << ":" << t.second << "}";
}
void PrintTo(const Arm& a, std::ostream* out) {
    *out << (a.action == Action::Restart ? "Arm restart " : "Arm shutdown ");
    std::visit([out](const auto& when) { PrintTo(when, out); }, a.when);
}
void PrintTo(const UsageError& e, std::ostream* out) {
    *out << "UsageError{" << e.reason << "}";
}
void PrintTo(const Cancel&, std::ostream* out) { *out << "Cancel"; }
void PrintTo(const Status&, std::ostream* out) { *out << "Status"; }
void PrintTo(const Show&, std::ostream* out) { *out << "Show"; }
void PrintTo(const Help&, std::ostream* out) { *out << "Help"; }
void PrintTo(const Version&, std::ostream* out) { *out << "Version"; }
void PrintTo(const NoCommand&, std::ostream* out) { *out << "NoCommand"; }
void PrintTo(const AfterExit& w, std::ostream* out) {
    if (const auto* id = std::get_if<ProcessId>(&w.target)) *out << "AfterExit{" << id->value << ", ";
    if (const auto* name = std::get_if<ProcessName>(&w.target)) *out << "AfterExit{'" << name->text << "', ";
    PrintTo(w.arm, out);
    *out << "}";
}

namespace {

constexpr Action kShutdown = Action::Shutdown;
constexpr Action kRestart = Action::Restart;

CommandLine In(Action action, std::int32_t h, std::int32_t m, std::int32_t s) {
    return Command{Arm{action, Delay{h, m, s}}};
}
CommandLine At(Action action, int h, int m, int s) {
    return Command{Arm{action, ClockTime{std::nullopt, h, m, s}}};
}
CommandLine AtOn(Action action, CalendarDate date, int h, int m, int s) {
    return Command{Arm{action, ClockTime{date, h, m, s}}};
}
CommandLine AfterId(std::uint32_t id, Action action, std::int32_t h, std::int32_t m, std::int32_t s) {
    return Command{AfterExit{ProcessId{id}, Arm{action, Delay{h, m, s}}}};
}
CommandLine AfterName(std::string name, Action action, std::int32_t h, std::int32_t m, std::int32_t s) {
    return Command{AfterExit{ProcessName{std::move(name)}, Arm{action, Delay{h, m, s}}}};
}
CommandLine Refused(std::string reason) {
    return UsageError{std::move(reason)};
}

struct Case {
    std::vector<std::string> arguments;
    CommandLine expected;
};

const std::string kNeedsDuration = "'--in' needs a duration: H:M:S, or a number with units (90s, 45m, 1h30m)";
const std::string kNeedsTime = "'--at' needs a time: HH:MM or HH:MM:SS, with a date YYYY-MM-DD before it if wanted";
const std::string kThreeNumbers = " is not a duration: H:M:S takes three whole numbers";
const std::string kTimeShape = " is not a time: it takes HH:MM or HH:MM:SS";
const std::string kNeedsProcess = "'--after-exit' needs a process: its ID (4242) or its program's name (blender)";
const std::string kNotAProcess = " is not a process: ";

std::vector<Case> Cases() {
    return {
        // No arguments: the program starts as it always has.
        {{}, NoCommand{}},

        // The words that stand alone.
        {{"--cancel"}, Command{Cancel{}}},
        {{"--status"}, Command{Status{}}},
        {{"--show"}, Command{Show{}}},
        {{"--help"}, Command{Help{}}},
        {{"/?"}, Command{Help{}}},
        {{"--version"}, Command{Version{}}},

        // DURATION as H:M:S: each number goes to its own field as written.
        {{"--in", "1:30:0"}, In(kShutdown, 1, 30, 0)},
        {{"--in", "01:30:00"}, In(kShutdown, 1, 30, 0)},
        {{"--in", "0:90:0"}, In(kShutdown, 0, 90, 0)},
        {{"--in", "0:0:75"}, In(kShutdown, 0, 0, 75)},
        {{"--in", "2147483647:0:0"}, In(kShutdown, 2147483647, 0, 0)},
        // The window judges the sum: nothing at all, or more than it can wait.
        {{"--in", "0:0:0"}, In(kShutdown, 0, 0, 0)},
        {{"--in", "2000:0:0"}, In(kShutdown, 2000, 0, 0)},

        // DURATION with units: a field not named is 0, none is carried.
        {{"--in", "90s"}, In(kShutdown, 0, 0, 90)},
        {{"--in", "45m"}, In(kShutdown, 0, 45, 0)},
        {{"--in", "2h"}, In(kShutdown, 2, 0, 0)},
        {{"--in", "1h30m"}, In(kShutdown, 1, 30, 0)},
        {{"--in", "1h30m15s"}, In(kShutdown, 1, 30, 15)},
        {{"--in", "1h15s"}, In(kShutdown, 1, 0, 15)},
        {{"--in", "30m15s"}, In(kShutdown, 0, 30, 15)},
        {{"--in", "007m"}, In(kShutdown, 0, 7, 0)},
        {{"--in", "0s"}, In(kShutdown, 0, 0, 0)},
        {{"--in", "2147483647s"}, In(kShutdown, 0, 0, 2147483647)},

        // The action, in any order with the trigger.
        {{"--shutdown", "--in", "5m"}, In(kShutdown, 0, 5, 0)},
        {{"--restart", "--in", "5m"}, In(kRestart, 0, 5, 0)},
        {{"--in", "5m", "--restart"}, In(kRestart, 0, 5, 0)},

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

        // --after-exit: digits alone are an ID, anything else a name; the
        // arming after it is a delay, one minute unless --in says otherwise.
        {{"--after-exit", "4242"}, AfterId(4242, kShutdown, 0, 1, 0)},
        {{"--after-exit", "007"}, AfterId(7, kShutdown, 0, 1, 0)},
        {{"--after-exit", "4294967295"}, AfterId(4294967295U, kShutdown, 0, 1, 0)},
        {{"--restart", "--after-exit", "blender", "--in", "5m"}, AfterName("blender", kRestart, 0, 5, 0)},
        {{"--in", "0:0:90", "--after-exit", "Steam.exe", "--restart"}, AfterName("Steam.exe", kRestart, 0, 0, 90)},
        {{"--after-exit", "Render Queue"}, AfterName("Render Queue", kShutdown, 0, 1, 0)},
        {{"--after-exit", "-bash"}, AfterName("-bash", kShutdown, 0, 1, 0)},
        {{"--after-exit", "4242x"}, AfterName("4242x", kShutdown, 0, 1, 0)},
        {{"--after-exit", "٣"}, AfterName("٣", kShutdown, 0, 1, 0)},
        {{"--after-exit", std::string(255, 'n')}, AfterName(std::string(255, 'n'), kShutdown, 0, 1, 0)},
        // The window judges the delay, as for --in alone.
        {{"--after-exit", "1", "--in", "0s"}, AfterId(1, kShutdown, 0, 0, 0)},
        // No process could have it.
        {{"--after-exit"}, Refused(kNeedsProcess)},
        {{"--after-exit", "--in", "5m"}, Refused(kNeedsProcess)},
        {{"--after-exit", "0"}, Refused("'0'" + kNotAProcess + "a process ID is at least 1")},
        {{"--after-exit", "000"}, Refused("'000'" + kNotAProcess + "a process ID is at least 1")},
        {{"--after-exit", "4294967296"}, Refused("'4294967296'" + kNotAProcess + "a process ID is at most 4294967295")},
        {{"--after-exit", "99999999999999999999999999"},
         Refused("'99999999999999999999999999'" + kNotAProcess + "a process ID is at most 4294967295")},
        {{"--after-exit", "-5"}, Refused("'-5'" + kNotAProcess + "a process ID is never negative")},
        {{"--after-exit", "/usr/bin/blender"},
         Refused("'/usr/bin/blender'" + kNotAProcess + "give the program's name alone (blender), not a path")},
        {{"--after-exit", "C:\\Games\\Steam.exe"},
         Refused("'C:\\Games\\Steam.exe'" + kNotAProcess + "give the program's name alone (blender), not a path")},
        {{"--after-exit", "bl\x1b[2Jender"},
         Refused("'bl?[2Jender'" + kNotAProcess + "a program's name has no control characters")},
        {{"--after-exit", std::string(256, 'n')},
         Refused("'" + std::string(40, 'n') + "...'" + kNotAProcess + "a program's name is at most 255 bytes long")},
        // Given twice, with a moment, with a word that stands alone, or
        // with a bad duration.
        {{"--after-exit", "1", "--after-exit", "2"}, Refused("'--after-exit' is given twice")},
        {{"--after-exit", "1", "--at", "12:00"}, Refused("'--after-exit' goes with --in DURATION, not with --at")},
        {{"--at", "2024-12-31", "12:00", "--after-exit", "blender"},
         Refused("'--after-exit' goes with --in DURATION, not with --at")},
        {{"--after-exit", "1", "--in", "5m", "--at", "12:00"}, Refused("choose one trigger: --in or --at")},
        {{"--status", "--after-exit", "1"}, Refused("'--status' takes no other arguments")},
        {{"--after-exit", "1", "--cancel"}, Refused("'--cancel' takes no other arguments")},
        {{"--after-exit", "1", "--in", "5"}, Refused("'5' is not a duration: '5' needs a unit (h, m or s), or write H:M:S")},
        {{"--after-exit", "1", "2"}, Refused("unexpected argument '2'")},
        {{"--after-exit=1"}, Refused("unknown option '--after-exit=1'")},

        // Empty arguments, wherever they are.
        {{""}, Refused("argument 1 is empty")},
        {{"--in", ""}, Refused("argument 2 is empty")},
        {{"--in", "5m", ""}, Refused("argument 3 is empty")},
        {{"--after-exit", ""}, Refused("argument 2 is empty")},

        // Words the program does not know.
        {{"--frob"}, Refused("unknown option '--frob'")},
        {{"-h"}, Refused("unknown option '-h'")},
        {{"--"}, Refused("unknown option '--'")},
        {{"--IN", "5m"}, Refused("unknown option '--IN'")},
        {{"--in=5m"}, Refused("unknown option '--in=5m'")},
        {{"shutdown"}, Refused("unexpected argument 'shutdown'")},
        {{"/h"}, Refused("unexpected argument '/h'")},
        {{"--in", "5m", "10s"}, Refused("unexpected argument '10s'")},
        {{"--at", "12:00", "2024-12-31"}, Refused("unexpected argument '2024-12-31'")},

        // Said twice, or two of a kind.
        {{"--restart", "--restart", "--in", "5m"}, Refused("'--restart' is given twice")},
        {{"--in", "5m", "--in", "6m"}, Refused("'--in' is given twice")},
        {{"--at", "12:00", "--at", "13:00"}, Refused("'--at' is given twice")},
        {{"--shutdown", "--restart", "--in", "5m"}, Refused("choose one action: --shutdown or --restart")},
        {{"--restart", "--in", "5m", "--shutdown"}, Refused("choose one action: --shutdown or --restart")},
        {{"--in", "5m", "--at", "12:00"}, Refused("choose one trigger: --in or --at")},
        {{"--at", "12:00", "--in", "5m"}, Refused("choose one trigger: --in or --at")},

        // The words that stand alone, with company.
        {{"--cancel", "--restart"}, Refused("'--cancel' takes no other arguments")},
        {{"--in", "5m", "--cancel"}, Refused("'--cancel' takes no other arguments")},
        {{"--status", "--status"}, Refused("'--status' takes no other arguments")},
        {{"--show", "now"}, Refused("'--show' takes no other arguments")},
        {{"--help", "--version"}, Refused("'--help' takes no other arguments")},
        {{"/?", "--in", "5m"}, Refused("'/?' takes no other arguments")},
        {{"--version", "--in", "5m"}, Refused("'--version' takes no other arguments")},

        // An action with no trigger, a trigger with no value.
        {{"--restart"}, Refused("'--restart' needs --in DURATION or --at [DATE] TIME")},
        {{"--shutdown"}, Refused("'--shutdown' needs --in DURATION or --at [DATE] TIME")},
        {{"--in"}, Refused(kNeedsDuration)},
        {{"--in", "--restart"}, Refused(kNeedsDuration)},
        {{"--at"}, Refused(kNeedsTime)},
        {{"--at", "--in", "5m"}, Refused(kNeedsTime)},
        {{"--at", "2024-12-31"}, Refused("'--at 2024-12-31' needs a time after the date: HH:MM or HH:MM:SS")},
        {{"--at", "2024-12-31", "--restart"}, Refused("'--at 2024-12-31' needs a time after the date: HH:MM or HH:MM:SS")},

        // Durations: negative numbers.
        {{"--in", "-5m"}, Refused("'-5m' is not a duration: it must not be negative")},
        {{"--in", "1h-5m"}, Refused("'1h-5m' is not a duration: it must not be negative")},
        {{"--in", "-1:0:0"}, Refused("'-1:0:0' is not a duration: it must not be negative")},
        {{"--in", "0:-1:0"}, Refused("'0:-1:0' is not a duration: it must not be negative")},
        // Numbers no field holds, however many digits.
        {{"--in", "2147483648s"}, Refused("'2147483648s' is not a duration: '2147483648' is more than a field holds (2147483647)")},
        // Ten times the largest field: its digits run past it, however
        // close the first ten come.
        {{"--in", "21474836470s"}, Refused("'21474836470s' is not a duration: '21474836470' is more than a field holds (2147483647)")},
        {{"--in", "3000000000m"}, Refused("'3000000000m' is not a duration: '3000000000' is more than a field holds (2147483647)")},
        {{"--in", "99999999999999999999999999h"},
         Refused("'99999999999999999999999999h' is not a duration: '99999999999999999999999999' is more than a field "
                 "holds (2147483647)")},
        {{"--in", "0:2147483648:0"}, Refused("'0:2147483648:0' is not a duration: '2147483648' is more than a field holds (2147483647)")},
        // Units: missing, unknown, out of order, twice, or junk around them.
        {{"--in", "90"}, Refused("'90' is not a duration: '90' needs a unit (h, m or s), or write H:M:S")},
        {{"--in", "000000000000000000000000000000000000000000000"},
         Refused("'0000000000000000000000000000000000000000...' is not a duration: '0000000000000000000000000000000000000000...' "
                 "needs a unit (h, m or s), or write H:M:S")},
        {{"--in", "1h30"}, Refused("'1h30' is not a duration: '30' needs a unit (h, m or s), or write H:M:S")},
        {{"--in", "1.5h"}, Refused("'1.5h' is not a duration: '1' is followed by '.5h', not by a unit (h, m or s)")},
        {{"--in", "1x"}, Refused("'1x' is not a duration: '1' is followed by 'x', not by a unit (h, m or s)")},
        {{"--in", "90S"}, Refused("'90S' is not a duration: '90' is followed by 'S', not by a unit (h, m or s)")},
        {{"--in", "90sx"}, Refused("'90sx' is not a duration: unexpected 'x' after '90s'")},
        {{"--in", "1h 30m"}, Refused("'1h 30m' is not a duration: unexpected ' 30m' after '1h'")},
        {{"--in", "1hm"}, Refused("'1hm' is not a duration: unexpected 'm' after '1h'")},
        {{"--in", "h"}, Refused("'h' is not a duration: it must start with a number")},
        {{"--in", "+5m"}, Refused("'+5m' is not a duration: it must start with a number")},
        {{"--in", " 5m"}, Refused("' 5m' is not a duration: it must start with a number")},
        {{"--in", "30m1h"}, Refused("'30m1h' is not a duration: the units go in the order h, m, s")},
        {{"--in", "1s1m"}, Refused("'1s1m' is not a duration: the units go in the order h, m, s")},
        {{"--in", "1h2h"}, Refused("'1h2h' is not a duration: the unit h comes twice")},
        {{"--in", "5m5m"}, Refused("'5m5m' is not a duration: the unit m comes twice")},
        // Only ASCII digits are digits, whatever the locale: an Arabic-Indic
        // three, a fullwidth zero.
        {{"--in", "\u0663m"}, Refused("'\u0663m' is not a duration: it must start with a number")},
        {{"--in", "1\uFF10m"}, Refused("'1\uFF10m' is not a duration: '1' is followed by '\uFF10m', not by a unit (h, m or s)")},
        // H:M:S with other than three whole numbers.
        {{"--in", "1:30"}, Refused("'1:30'" + kThreeNumbers)},
        {{"--in", "1:2:3:4"}, Refused("'1:2:3:4'" + kThreeNumbers)},
        {{"--in", "1::3"}, Refused("'1::3'" + kThreeNumbers)},
        {{"--in", "1:2:"}, Refused("'1:2:'" + kThreeNumbers)},
        {{"--in", ":1:2"}, Refused("':1:2'" + kThreeNumbers)},
        {{"--in", "1:3x:0"}, Refused("'1:3x:0'" + kThreeNumbers)},
        {{"--in", "1:30:0 "}, Refused("'1:30:0 '" + kThreeNumbers)},
        {{"--in", "1h:30m:0s"}, Refused("'1h:30m:0s'" + kThreeNumbers)},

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

        // A reason is one line, however the argument reads: control
        // characters are shown as "?", a long argument is cut, and never in
        // the middle of a character.
        {{"--in", "5\nm"}, Refused("'5?m' is not a duration: '5' is followed by '?m', not by a unit (h, m or s)")},
        {{"--frob\x1b[31m\r"}, Refused("unknown option '--frob?[31m?'")},
        // C1 controls and bidirectional overrides too; bytes that are not
        // UTF-8 are shown escaped, never raw.
        {{"--frob\u009b2J\u202egnp.exe"}, Refused("unknown option '--frob?2J?gnp.exe'")},
        {{"--in", "5\xff\xc0\xafm"}, Refused("'5\\xFF\\xC0\\xAFm' is not a duration: '5' is followed by '\\xFF\\xC0\\xAFm', not by a unit (h, m or s)")},
        {{"--" + std::string(60, 'x')}, Refused("unknown option '--" + std::string(38, 'x') + "...'")},
        {{"--" + std::string(37, 'a') + "\u00e9bbb"}, Refused("unknown option '--" + std::string(37, 'a') + "...'")},
        {{"--" + std::string(36, 'a') + "\u00e9bbb"}, Refused("unknown option '--" + std::string(36, 'a') + "\u00e9...'")},
    };
}

std::string Joined(const std::vector<std::string>& arguments) {
    std::string joined = "arguments:";
    for (const std::string& argument : arguments) joined += " [" + argument + "]";
    return joined;
}

TEST(CommandLine, ReadsEveryFormAndGivesTheReasonForEveryMistake) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(Joined(c.arguments));
        const std::vector<std::string_view> views(c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(ParseCommandLine(views), c.expected);
    }
}

// Scripts read the exit code as a number: each meaning keeps its own.
TEST(CommandLine, EachExitCodeIsTheNumberScriptsRead) {
    const std::pair<ExitCode, int> codes[] = {
        {kExitDone, 0}, {kExitNothingArmed, 1}, {kExitRefused, 2}, {kExitUnreachable, 3}};
    for (const auto& [code, number] : codes) EXPECT_EQ(code.value, number);
}

// What the front end types into the three fields the window reads back as
// the same three numbers.
TEST(CommandLine, TheFieldTextsReadBackAsTheDelay) {
    for (const Delay delay : {Delay{1, 30, 0}, Delay{0, 0, 90}, Delay{2147483647, 0, 2147483647}}) {
        const std::array<std::string, 3> texts = FieldTexts(delay);
        EXPECT_EQ((Delay{StrToInt(texts[0]), StrToInt(texts[1]), StrToInt(texts[2])}), delay);
    }
    EXPECT_EQ(FieldTexts(Delay{1, 30, 0}), (std::array<std::string, 3>{"1", "30", "0"}));
}

// What a wait hands over once the process has ended reads back as the
// same arming, whatever it is.
TEST(CommandLine, TheArgumentsOfAnArmingReadBackAsIt) {
    const std::vector<Arm> armings = {
        {kShutdown, kAfterExitDelay},
        {kRestart, Delay{0, 0, 90}},
        {kShutdown, Delay{2147483647, 2147483647, 2147483647}},
        {kRestart, ClockTime{std::nullopt, 7, 5, 0}},
        {kShutdown, ClockTime{CalendarDate{1, 2, 3}, 23, 59, 59}},
    };
    for (const Arm& arm : armings) {
        const std::vector<std::string> arguments = ArgumentsOf(arm);
        SCOPED_TRACE(Joined(arguments));
        const std::vector<std::string_view> views(arguments.begin(), arguments.end());
        EXPECT_EQ(ParseCommandLine(views), CommandLine{Command{arm}});
    }
    EXPECT_EQ(ArgumentsOf({kShutdown, kAfterExitDelay}), (std::vector<std::string>{"--shutdown", "--in", "0:1:0"}));
}

// The help has one line for each option, and names only options the
// grammar takes.
TEST(CommandLine, TheHelpHasALineForEachOption) {
    const std::string help = HelpText();
    std::vector<std::string> optionLines;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == 2 && (line.compare(2, 2, "--") == 0)) optionLines.push_back(line.substr(2));
    }
    const std::vector<std::string> options = {"--shutdown", "--restart", "--in",   "--at",     "--after-exit",
                                              "--cancel",   "--status",  "--show", "--help",   "--version"};
    ASSERT_EQ(optionLines.size(), options.size()) << help;
    for (const std::string& option : options) {
        const auto count = std::ranges::count_if(optionLines, [&option](const std::string& line) {
            return line.starts_with(option + " ") || line.starts_with(option + ",");
        });
        EXPECT_EQ(count, 1) << option << "\n" << help;
        const std::string_view word = option;
        const CommandLine parsed = ParseCommandLine(std::span(&word, 1));
        if (const auto* error = std::get_if<UsageError>(&parsed)) {
            EXPECT_FALSE(error->reason.starts_with("unknown option")) << error->reason;
        }
    }
    EXPECT_NE(help.find("--help, /?"), std::string::npos) << help;
}

} // namespace
} // namespace vesperon::cli
