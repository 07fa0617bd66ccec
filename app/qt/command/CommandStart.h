#pragma once

namespace vesperon::qt {

// What a start with arguments does, before there is any window, and
// without a display: --help, --version and a usage error are answered
// here; any other command goes to the program that runs in this desktop
// session (over the session bus, CommandBus.h), and the answer is
// printed: the output line on standard output, the reason for a refusal
// on standard error. Where none runs (or the one that runs is ending),
// --status and --cancel say so, and --in, --at and --show have the program
// started and hand the command to it once it owns the name: by the session
// bus, from the program's service file, with the session's environment;
// where the bus has no such file, or tried and could not start it (its
// environment has no DISPLAY, say), by this command (ProgramLaunch.h),
// and a start that fails both ways says both reasons. Its window is shown
// as at any start.
//
// Every step, connecting to the bus included, ends within the command's
// limit (CommandBus.h): exit code 3 means that nothing was changed, and the
// program never carries out a request after the time this command gave it.
// Returns the exit code.
int AnswerCommand(int argc, char* argv[]);

} // namespace vesperon::qt
