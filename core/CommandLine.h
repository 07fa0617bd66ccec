#pragma once

#include "Action.h"
#include "ExitTarget.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The command line is outside input to the same window a user works: it is
// read here into a plain command, and the front end turns that command into
// what the user would do (choose the action and the trigger, type the three
// fields or set the pickers, press Activate). So the grammar judges only
// the shape of each word and what a field or a picker could not hold at
// all: calendar dates, clock times, numbers a field can take. Whether the
// sum of a delay is too long, a chosen moment has passed or a local time
// is skipped stays the window's to say, in its own words.
//
// Every refusal is one line naming the argument, with the argument's text
// made safe to print (no control characters, a bounded length). Digits
// are ASCII digits only: nothing here depends on the locale.
namespace vesperon::cli {

// What the process's exit code says, the same on both systems.
struct ExitCode {
    int value;
    friend bool operator==(ExitCode, ExitCode) = default;
};
inline constexpr ExitCode kExitDone{0};
inline constexpr ExitCode kExitNothingArmed{1}; // --status, and nothing is armed
inline constexpr ExitCode kExitRefused{2};      // a usage error or a refused value: nothing changed
inline constexpr ExitCode kExitUnreachable{3};  // the running program could not be reached or started

using vesperon::Action;

// A delay as the window's three fields (hours, minutes, seconds) take it:
// each number as it was written, never carried into the next field (90s is
// S 90, not M 1 S 30), and a field the command does not name is 0. The
// window adds them up and judges the sum.
struct Delay {
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    friend bool operator==(const Delay&, const Delay&) = default;
};

// The texts to type into the hours, minutes and seconds fields.
std::array<std::string, 3> FieldTexts(const Delay& delay);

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

struct Arm {
    Action action = Action::Shutdown;
    std::variant<Delay, ClockTime> when;
    friend bool operator==(const Arm&, const Arm&) = default;
};
struct Cancel {
    friend bool operator==(const Cancel&, const Cancel&) = default;
};
struct Status {
    friend bool operator==(const Status&, const Status&) = default;
};
struct Show {
    friend bool operator==(const Show&, const Show&) = default;
};
struct Help {
    friend bool operator==(const Help&, const Help&) = default;
};
struct Version {
    friend bool operator==(const Version&, const Version&) = default;
};

// An arming that waits for a process to end first: the command itself
// waits, and only then hands the arming (always a delay) to the program.
struct AfterExit {
    ExitTarget target;
    Arm arm;
    friend bool operator==(const AfterExit&, const AfterExit&) = default;
};
// The delay after the process has ended, unless --in says otherwise: the
// last minute's countdown, a chance to cancel.
inline constexpr Delay kAfterExitDelay{0, 1, 0};

using Command = std::variant<Arm, Cancel, Status, Show, Help, Version, AfterExit>;

// Why the arguments were refused, in one line.
struct UsageError {
    std::string reason;
    friend bool operator==(const UsageError&, const UsageError&) = default;
};

// No arguments at all: the program starts as it always has.
struct NoCommand {
    friend bool operator==(const NoCommand&, const NoCommand&) = default;
};

using CommandLine = std::variant<NoCommand, Command, UsageError>;

// The arguments after the program's name. The options may come in any
// order; each is given at most once; --cancel, --status, --show, --help
// (or /?, on every system, so one grammar serves both programs) and
// --version stand alone.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

// The words --at takes for a time: "YYYY-MM-DD" when it has a date, then
// "HH:MM:SS", each field zero-padded.
std::vector<std::string> MomentWords(const ClockTime& time);

// The arguments that make this arming again, as a start is given them.
std::vector<std::string> ArgumentsOf(const Arm& arm);

// The usage, and one line for each option.
std::string HelpText();

// What --version prints; the version comes from the build.
std::string VersionText(std::string_view version);

} // namespace vesperon::cli
