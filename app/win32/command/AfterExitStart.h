#pragma once

#include "NativeWait.h"

#include <functional>
#include <span>
#include <string>

namespace vesperon::win32 {

// "--after-exit" and "--after-quiet": waits in this start, then hands the
// arming over as a start with those arguments would (`handOver` is that
// start). Returns the exit code: the arming's, or 2 with the reason when
// nothing was waited for.
int WaitThenHandOver(process::NativeWait wait,
                     const std::function<int(std::span<const std::string> arguments)>& handOver);

} // namespace vesperon::win32
