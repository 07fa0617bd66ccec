#pragma once

namespace vesperon::qt {

// What a start with arguments does, before there is any window, and
// without a display: --help, --version and a usage error are answered
// here; any other command goes to the program that runs in this desktop
// session (over the session bus, CommandBus.h), and the answer is
// printed: the output line on standard output, the reason for a refusal
// on standard error. Where none runs, --status and --cancel say so, and
// --in, --at and --show start the program (its own executable without
// arguments, detached, its window shown as at any start) and hand the
// command to it once it owns the name. Returns the exit code.
int AnswerCommand(int argc, char* argv[]);

} // namespace vesperon::qt
