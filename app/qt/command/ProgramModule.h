#pragma once

// The `vesperon` command links no Qt: Qt's libraries take longer to load
// than a command takes to hand itself over, so the program (its window,
// Qt, everything) is a module beside the command, loaded only to run it:
// vesperon-program.so in the command's own folder (the build tree) or in
// the private library folder it is installed to. It is found from the
// command's own executable, never from the environment.
namespace vesperon::qt {

// Loads the module and runs the program; its exit code. A module that
// cannot be loaded is reported, with exit code 3.
int RunProgram(int argc, char* argv[]);

} // namespace vesperon::qt
