#pragma once

#include <optional>

namespace vesperon::qt {

// What a start does with its arguments before there is any window, and
// without a display: --help, --version and a usage error are answered
// here; any other command goes to the program that runs in this desktop
// session (over the session bus, CommandBus.h), and the answer is
// printed: the output line on standard output, the reason for a refusal
// on standard error. Where none runs, --status and --cancel say so, and
// --in, --at and --show start the program (its own executable, detached,
// its window shown as at any start) and hand the command to it once it
// owns the name. A start without arguments shows the running program's
// window, or becomes the program itself.
//
// The exit code when the start has been answered; none when this start is
// to run as the program (no arguments, and no program runs, or there is
// no session bus at all: then it runs as before, on its own).
std::optional<int> AnswerStart(int argc, char* argv[]);

} // namespace vesperon::qt
