#pragma once

#include "NativeWait.h"

namespace vesperon::qt {

// "--after-exit" and "--after-quiet": waits in this command, then hands the
// arming over as a start with those arguments would (`answer` is that
// start). Returns the exit code: the arming's, or 2 with the reason when
// nothing was waited for. An interrupted wait arms nothing and ends this
// command by the signal that interrupted it, as the shell expects.
int WaitThenHandOver(process::NativeWait wait, char* self, int (*answer)(int argc, char* argv[]));

} // namespace vesperon::qt
