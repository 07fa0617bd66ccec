#pragma once

#include <sys/types.h>

#include <string>

namespace vesperon::qt {

// Starts the program (this command's own executable, without arguments)
// where the session bus cannot start it: as the session would, not as this
// command's child in this command's context. It runs in a session of its
// own, in the root folder (it keeps no mount busy), with the umask and CPU
// affinity a login starts with, its signals at their defaults, its
// standard streams on /dev/null and no other descriptor of this command,
// and only the caller's variables that say which desktop, bus, user and
// language it runs in: nothing like QT_QPA_PLATFORM or TZ, which would
// decide for every later command. It is named by its executable's own
// name (`vesperon`), as the process table shows it. Returns 0 and the
// child's id, or the errno of the failure.
int LaunchProgram(pid_t& child);

// Whether a variable of the caller's is handed to the program it starts.
bool HandedToProgram(const std::string& variable);

} // namespace vesperon::qt
