#pragma once

#include "ModelInterfaces.h"
#include "TrayIcon.h"

#include <windows.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesperon::win32 {

// The arguments after the program's name, from the wide command line as
// the system splits it, in UTF-8.
std::vector<std::string> ProgramArguments();

// One start of Vesperon.exe with its arguments; returns its exit code.
// The help, the version and a usage error are answered at once. Otherwise
// the program of this user and session, if one runs, is handed the
// command, and its answer is printed; with no arguments it only comes
// forward. When none runs (or the one that runs is ending), a start with
// no arguments becomes the program; "--in", "--at" and "--show" start it
// (this same exe, with no arguments, as ProcessStart.h says) and hand it
// the command once it is up, and end while it goes on; "--status" and
// "--cancel" start none. Exit code 3 means that nothing was changed.
int RunStart(HINSTANCE instance, std::span<const std::string> arguments, std::string_view version,
             IShellNotify& shell, ISystemExit& power);

} // namespace vesperon::win32
