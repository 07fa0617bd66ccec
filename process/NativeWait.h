#pragma once

#include "ActivityCounters.h"
#include "CommandLine.h"
#include "ProcessTable.h"
#include "Waiting.h"

#include <memory>
#include <optional>

// The wait a command line asks for (--after-exit or --after-quiet), over
// the running system's processes or counters, and the arming that follows
// it. Let it go once the wait is over and before the arming is handed
// over: while it lives, Linux holds the user's interruptions for it.
namespace vesperon::process {

struct NativeWait {
    std::unique_ptr<IProcessTable> table;
    std::unique_ptr<IActivityCounters> counters;
    std::unique_ptr<IWaitCondition> condition; // made last, so it goes first
    cli::Arm arm;
};

std::optional<NativeWait> NativeWaitOf(const cli::CommandLine& line);

} // namespace vesperon::process
