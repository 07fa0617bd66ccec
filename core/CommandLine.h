#pragma once

#include "Action.h"
#include "ArgumentText.h"
#include "DurationArgument.h"
#include "ExitTarget.h"
#include "MomentArgument.h"
#include "QuietArgument.h"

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
// made safe to print (no control characters, a bounded length). Each value
// has a reader of its own (DurationArgument.h, MomentArgument.h); this is
// the grammar that puts them together.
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

// An arming that waits for the network or the processors to be quiet
// first (QuietArgument.h), the same way: the command waits, then hands the
// arming over, a delay of kAfterExitDelay unless --in says otherwise.
struct AfterQuiet {
    Quiet quiet;
    Arm arm;
    friend bool operator==(const AfterQuiet&, const AfterQuiet&) = default;
};
// What the last countdown's Postpone does, from the command line.
struct Postpone {
    friend bool operator==(const Postpone&, const Postpone&) = default;
};

using Command = std::variant<Arm, Cancel, Status, Show, Help, Version, AfterExit, AfterQuiet, Postpone>;

// No arguments at all: the program starts as it always has.
struct NoCommand {
    friend bool operator==(const NoCommand&, const NoCommand&) = default;
};

using CommandLine = std::variant<NoCommand, Command, UsageError>;

// The arguments after the program's name. The options may come in any
// order; each is given at most once; --cancel, --status, --postpone, --show, --help
// (or /?, on every system, so one grammar serves both programs) and
// --version stand alone.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

// The arguments that make this arming again, as a start is given them.
std::vector<std::string> ArgumentsOf(const Arm& arm);

// An arming said in parts, as the session bus's Arm says it: the action and
// the trigger by their names ("shutdown" or "restart", "in" or "at", the
// options' words without their "--"), then the words that follow the
// trigger's option. They are read as `--ACTION --TRIGGER WORDS...` is read,
// with the same readers and the same reasons, words left over included.
std::optional<Action> ActionNamed(std::string_view name);
std::string_view ActionName(Action action);
enum class Trigger { In, At };
std::optional<Trigger> TriggerNamed(std::string_view name);
std::string_view TriggerName(Trigger trigger);
CommandLine ParseArming(Action action, Trigger trigger, std::span<const std::string_view> words);

} // namespace vesperon::cli
