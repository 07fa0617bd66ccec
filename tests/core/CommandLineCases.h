/*
 * Shared pieces for the tables that check the command line's readers. PrintTo overloads, found by
 * argument-dependent lookup, let gtest print each kind of command when a row fails, including an
 * arming's when, its wait and its target. Small builders make a row's expected CommandLine: an
 * arming by Delay or ClockTime, a wait on a process ID, a process name or a quiet activity, or a
 * refusal with its exact reason. ExpectEachCase then parses every Case's arguments and compares
 * the result with what the row expects.
 */
#pragma once

// What the tables of the command line's readers share: how a command line
// and what it says are written and printed, and how a table is checked.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesperon::cli {

// Readable failures: found by argument-dependent lookup, so outside the
// unnamed namespace.
inline void PrintTo(const Delay& d, std::ostream* out) {
    *out << "Delay{" << d.hours << ", " << d.minutes << ", " << d.seconds << "}";
}
inline void PrintTo(const ClockTime& t, std::ostream* out) {
    *out << "ClockTime{";
    if (t.date) *out << t.date->year << "-" << t.date->month << "-" << t.date->day << " ";
    *out << t.hour << ":" << t.minute << ":" << t.second << "}";
}
inline void PrintTo(const Arm& a, std::ostream* out) {
    *out << (a.action == Action::Restart ? "Arm restart " : "Arm shutdown ");
    // The when is either a Delay or a ClockTime, and the lambda hands each one to its own
    // overload.
    std::visit([out](const auto& when) { PrintTo(when, out); }, a.when);
}
inline void PrintTo(const UsageError& e, std::ostream* out) {
    *out << "UsageError{" << e.reason << "}";
}
inline void PrintTo(const Cancel&, std::ostream* out) { *out << "Cancel"; }
inline void PrintTo(const Status&, std::ostream* out) { *out << "Status"; }
inline void PrintTo(const Show&, std::ostream* out) { *out << "Show"; }
inline void PrintTo(const Help&, std::ostream* out) { *out << "Help"; }
inline void PrintTo(const Version&, std::ostream* out) { *out << "Version"; }
inline void PrintTo(const NoCommand&, std::ostream* out) { *out << "NoCommand"; }
inline void PrintTo(const AfterExit& w, std::ostream* out) {
    // A target is either a ProcessId or a ProcessName; each writes its own opening, and the arming
    // follows.
    if (const auto* id = std::get_if<ProcessId>(&w.target)) *out << "AfterExit{" << id->value << ", ";
    if (const auto* name = std::get_if<ProcessName>(&w.target)) *out << "AfterExit{'" << name->text << "', ";
    PrintTo(w.arm, out);
    *out << "}";
}

inline void PrintTo(const AfterQuiet& w, std::ostream* out) {
    *out << "AfterQuiet{" << ActivityWord(w.quiet.activity) << " below " << w.quiet.below.value << " for "
         << w.quiet.forSeconds << "s, ";
    PrintTo(w.arm, out);
    *out << "}";
}
inline void PrintTo(const Postpone&, std::ostream* out) { *out << "Postpone"; }

inline constexpr Action kShutdown = Action::Shutdown;
inline constexpr Action kRestart = Action::Restart;

// This builds an arming by delay; At leaves the date out, as --at TIME without a date reads, and
// AtOn supplies one.
inline CommandLine In(Action action, std::int32_t h, std::int32_t m, std::int32_t s) {
    return Command{Arm{action, Delay{h, m, s}}};
}
inline CommandLine At(Action action, int h, int m, int s) {
    return Command{Arm{action, ClockTime{std::nullopt, h, m, s}}};
}
inline CommandLine AtOn(Action action, CalendarDate date, int h, int m, int s) {
    return Command{Arm{action, ClockTime{date, h, m, s}}};
}
inline CommandLine AfterId(std::uint32_t id, Action action, std::int32_t h, std::int32_t m, std::int32_t s) {
    return Command{AfterExit{ProcessId{id}, Arm{action, Delay{h, m, s}}}};
}
inline CommandLine AfterName(std::string name, Action action, std::int32_t h, std::int32_t m, std::int32_t s) {
    return Command{AfterExit{ProcessName{std::move(name)}, Arm{action, Delay{h, m, s}}}};
}
inline CommandLine AfterQuietOf(Activity activity, std::uint64_t below, std::int64_t forSeconds, Action action,
                                std::int32_t h, std::int32_t m, std::int32_t s) {
    return Command{AfterQuiet{Quiet{activity, QuietLevel{below}, forSeconds}, Arm{action, Delay{h, m, s}}}};
}
inline CommandLine Refused(std::string reason) {
    return UsageError{std::move(reason)};
}

struct Case {
    std::vector<std::string> arguments;
    CommandLine expected;
};

inline std::string Joined(const std::vector<std::string>& arguments) {
    std::string joined = "arguments:";
    // Brackets show where each argument starts and ends, so empty arguments and spaces stay
    // visible: {"--in", ""} prints as arguments: [--in] [].
    for (const std::string& argument : arguments) joined += " [" + argument + "]";
    return joined;
}

// Each row's arguments, read by the grammar, say what the row expects.
inline void ExpectEachCase(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        // The views point into c.arguments, which outlives the parse. A failing row is reported
        // with its arguments, and the loop goes on to the next row.
        const std::vector<std::string_view> views(c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(ParseCommandLine(views), c.expected);
    }
}

} // namespace vesperon::cli
