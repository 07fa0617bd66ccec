#pragma once

#include "CommandLine.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// The running program's interface on the session bus: one program per
// desktop session owns the well-known name, the command line hands its
// command to it, and any other program of the same user may call it.
//
//   org.vesperon.Vesperon1 at /org/vesperon/Vesperon
//     Arm(s action, s trigger, s moment) -> (s status)
//       action "shutdown" or "restart"; trigger "in" with a DURATION as
//       the command line takes it ("0:5:0", "1h30m"), or "at" with TIME or
//       DATE TIME, one space between ("23:00", "2026-12-24 23:00:00")
//     Cancel() -> (s answer)
//     Status() -> (b armed, s status)
//     Postpone() -> (b postponed, s status)
//       what the last countdown's Postpone does; false with "Nothing to
//       postpone" when nothing is armed, Error.Refused past the longest wait
//     Show() -> ()
//   Each may be given one more argument, t deadline: the caller's
//   CLOCK_MONOTONIC in microseconds (the same clock for every process of
//   the machine) by which it must have been carried out. A request still
//   waiting then is never carried out: it is refused with Error.Late,
//   nothing changed. The command always gives one.
//
// Each is carried out by the window as the user would (TForm2::Carry), and
// answered as soon as the window's model has done it.
// What arrives is outside input: a request is read back by the command
// line's own readers, and anything else is refused with
// org.freedesktop.DBus.Error.InvalidArgs or UnknownMethod, changing
// nothing.
namespace vesperon::qt::bus {

inline constexpr std::string_view kName = "org.vesperon.Vesperon";
inline constexpr std::string_view kPath = "/org/vesperon/Vesperon";
inline constexpr std::string_view kInterface = "org.vesperon.Vesperon1";

inline constexpr std::string_view kArm = "Arm";
inline constexpr std::string_view kCancel = "Cancel";
inline constexpr std::string_view kStatus = "Status";
inline constexpr std::string_view kShow = "Show";
inline constexpr std::string_view kPostpone = "Postpone";

// The window refused the request in its own words; nothing changed.
inline constexpr std::string_view kRefused = "org.vesperon.Vesperon1.Error.Refused";
// Too many requests are waiting already; this one was not taken.
inline constexpr std::string_view kBusy = "org.vesperon.Vesperon1.Error.Busy";
// The program is ending and carries nothing out any more: a command
// starts a new one, as if none ran.
inline constexpr std::string_view kEnding = "org.vesperon.Vesperon1.Error.Ending";
// The request's deadline had passed before it could be carried out.
inline constexpr std::string_view kLate = "org.vesperon.Vesperon1.Error.Late";
inline constexpr std::string_view kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
inline constexpr std::string_view kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";

// A command waits this long in all for the running program, started or
// found, to carry it out, connecting to the bus included.
inline constexpr std::chrono::milliseconds kAnswerLimit{2000};
// A request must be carried out this long before the command gives up, so
// its answer has the time to come back: what is carried out is answered
// in time, and what comes later is not carried out.
inline constexpr std::chrono::milliseconds kAnswerTravel{300};

// CLOCK_MONOTONIC now, in microseconds: the clock of a request's deadline.
std::uint64_t MonotonicMicroseconds();
// The longest string Arm takes; its values are a few characters.
inline constexpr std::size_t kLongestArmString = 64;

// What the command line and the program say about the interface itself.
inline constexpr std::string_view kBoxOpen = "The window's message box is open: close it, then try again";
inline constexpr std::string_view kTooManyRequests = "Too many requests are waiting: try again";
inline constexpr std::string_view kLateText = "The request came after its deadline: nothing was changed";

// Text from the other end of the bus, made safe to print as one line: its
// first line, printable (PrintableText.h).
std::string OneLine(std::string_view text);

// Arm's three strings for a command from the command line; ReadArm reads
// them back to the same command.
struct ArmStrings {
    std::string action;
    std::string trigger;
    std::string moment;
};
ArmStrings StringsOf(const cli::Arm& arm);

// Arm's strings as a command, read by the command line's own readers (so
// the window is asked exactly what a user may type, and a refusal has the
// command line's words), or why they were refused.
std::variant<cli::Arm, cli::UsageError> ReadArm(std::string_view action, std::string_view trigger,
                                                std::string_view moment);

} // namespace vesperon::qt::bus
