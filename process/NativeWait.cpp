/*
 * Builds the wait that a command line asks for. It holds the system's process table or activity
 * counters, a condition reading them through a reference, and the arming that follows.
 * --after-exit is checked first, and a line asking for neither wait gives none.
 */
#include "NativeWait.h"

#include "ExitWait.h"
#include "QuietWait.h"

namespace vesperon::process {

std::optional<NativeWait> NativeWaitOf(const cli::CommandLine& line) {
    NativeWait wait;
    if (const cli::AfterExit* exit = AfterExitOf(line)) {
        wait.table = NativeProcessTable();
        wait.condition = std::make_unique<ExitCondition>(exit->target, *wait.table);
        wait.arm = exit->arm;
        return wait;
    }
    if (const cli::AfterQuiet* quiet = AfterQuietOf(line)) {
        wait.counters = NativeActivityCounters();
        wait.condition = std::make_unique<QuietCondition>(quiet->quiet, *wait.counters);
        wait.arm = quiet->arm;
        return wait;
    }
    return std::nullopt;
}

} // namespace vesperon::process
