#pragma once

#include "CommandLine.h"
#include "Commands.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

// One call of a command to the program that owns the name on the session
// bus (CommandBus.h), over plain sd-bus, bounded by the command's limit;
// CommandStart.cpp decides what follows from its outcome.
namespace vesperon::qt::call {

using Clock = std::chrono::steady_clock;

// Closed without a flush: flushing waits for a bus that never answered.
// Every call has been sent, and answered or given up, by then.
struct BusClose {
    void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusClose>;

// No program owns the name (or its owner went away without answering).
struct NoProgram {};
// The program that owns the name is ending: for a command, there is none.
struct ProgramEnding {};
// The session bus tried to start the program and could not: the program
// did not start, or ended before it owned the name. In the bus's words.
struct NotStarted {
    std::string reason;
};
// There is no session bus to ask.
struct NoBus {
    std::string reason;
};
using Outcome = std::variant<CommandAnswer, NoProgram, ProgramEnding, NotStarted, NoBus>;

// When the request must have been carried out: ahead of the command's own
// limit by the answer's way back, on the clock every process shares.
struct Deadlines {
    Clock::time_point answer;   // the command gives up
    std::uint64_t carriedOutBy; // CLOCK_MONOTONIC microseconds, sent along
};

// The deadlines of a command that starts now.
Deadlines DeadlinesFromNow();

// Exit code 3 with that reason.
CommandAnswer Unreachable(std::string reason);
// " within 2 seconds"
std::string WithinTheLimit();
// The program's silence until the command's limit.
CommandAnswer NoAnswerInTime();

// The bus opened, and bounded by the deadline until it has said hello:
// sd-bus's own waits (for the authentication and the greeting) last about
// 90 seconds, and a bus that accepts a connection need not ever speak.
std::variant<Bus, NoBus> OpenSessionBus(Clock::time_point deadline);

// One call of the command to whichever program owns the name; with
// `activate`, the session bus starts the program for it when none runs.
Outcome Call(sd_bus* bus, const cli::Command& command, const Deadlines& deadlines, bool activate);

} // namespace vesperon::qt::call
