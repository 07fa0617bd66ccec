#pragma once

#include "CommandLine.h"

#include <functional>
#include <span>
#include <string>

namespace vesperon::win32 {

// "--after-exit": waits in this start, then hands the arming over as a
// start with those arguments would (`handOver` is that start). Returns
// the exit code: the arming's, or 2 with the reason when nothing was
// waited for.
int WaitThenHandOver(const cli::AfterExit& command,
                     const std::function<int(std::span<const std::string> arguments)>& handOver);

} // namespace vesperon::win32
