#pragma once

#include "CommandLine.h"

#include <chrono>
#include <cstddef>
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
//     Show() -> ()
//
// Each is carried out by the window as the user would (TForm2::Carry).
// What arrives is outside input: a request is read back through the
// command line's own grammar, and anything else is refused with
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

// The window refused the request in its own words; nothing changed.
inline constexpr std::string_view kRefused = "org.vesperon.Vesperon1.Error.Refused";
// Too many requests are waiting already; this one was not taken.
inline constexpr std::string_view kBusy = "org.vesperon.Vesperon1.Error.Busy";
// The program is ending and carries nothing out any more.
inline constexpr std::string_view kEnding = "org.vesperon.Vesperon1.Error.Ending";
inline constexpr std::string_view kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
inline constexpr std::string_view kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";

// A command waits this long in all for the running program, started or
// found, to carry it out.
inline constexpr std::chrono::milliseconds kAnswerLimit{2000};
// The longest string Arm takes; its values are a few characters.
inline constexpr std::size_t kLongestArmString = 64;

// What the command line and the program say about the interface itself.
inline constexpr std::string_view kBoxOpen = "The window's message box is open: close it, then try again";
inline constexpr std::string_view kTooManyRequests = "Too many requests are waiting: try again";
inline constexpr std::string_view kEndingText = "The program is ending";

// Text from the other end of the bus, made safe to print as one line: its
// first line, with any other control character as "?".
std::string OneLine(std::string_view text);

// Arm's three strings for a command from the command line; ReadArm reads
// them back to the same command.
struct ArmStrings {
    std::string action;
    std::string trigger;
    std::string moment;
};
ArmStrings StringsOf(const cli::Arm& arm);

// Arm's strings as a command, through the command line's grammar (so the
// window is asked exactly what a user may type), or why they were refused.
std::variant<cli::Arm, cli::UsageError> ReadArm(std::string_view action, std::string_view trigger,
                                                std::string_view moment);

} // namespace vesperon::qt::bus
