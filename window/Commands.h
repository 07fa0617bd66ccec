#pragma once

#include "CalendarTime.h"
#include "CommandLine.h"

#include <optional>
#include <string>
#include <string_view>

// A command from the command line, answered: by the starting process itself
// (help, version, a usage error, and what can be said when no program
// runs), or by the running window, which carries it out as the user would
// (TForm2Carry.cpp). Both systems print the answer the same way: the output
// line on standard output, the error line on standard error, then end with
// the code.
namespace vesperon {

struct CommandAnswer {
    cli::ExitCode code = cli::kExitDone;
    std::string output; // a line for standard output, without its end; may be empty
    std::string error;  // the reason for a refusal, for standard error
    friend bool operator==(const CommandAnswer&, const CommandAnswer&) = default;
};

// What "--cancel" says when nothing was armed; it still succeeds.
inline constexpr std::string_view kNothingToCancel = "Nothing to cancel: Not Active";
// What a program that is ending answers (exit code 3): a command treats
// it as no program at all.
inline constexpr std::string_view kProgramEnding = "The program is ending";
// What "--postpone" says when nothing is armed (exit code 1).
inline constexpr std::string_view kNothingToPostpone = "Nothing to postpone: Not Active";
// What "--cancel" says when it disarmed the action.
inline constexpr std::string_view kCancelled = "Cancelled: Not Active";

// The answer a start gives without any window: the help, the version, or
// the reason its arguments were refused. None for a command that a
// program must carry out (no arguments at all is "--show").
std::optional<CommandAnswer> AnswerAtOnce(const cli::CommandLine& line, std::string_view version);

// The command a start hands to the running program: its own, or "--show"
// when it was given no arguments. Only for a line AnswerAtOnce left.
cli::Command HandedOver(const cli::CommandLine& line);

// The answer when no program runs: "--status", "--postpone" and
// "--cancel" start none and say that nothing is armed. None for "--in", "--at" and "--show",
// which start the program and are then carried out by it.
std::optional<CommandAnswer> AnswerWithoutProgram(const cli::Command& command);

// The status line while armed: "Shutdown at 2026-12-24 23:00:00 (in
// 1:29:59)", the local date and time of the action and the time left as
// the window shows it.
std::string ArmedStatusLine(Action action, const CivilTime& at, std::string_view timeLeft);

} // namespace vesperon
