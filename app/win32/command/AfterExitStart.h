#pragma once

#include "CommandLine.h"
#include "ConsoleOutput.h"
#include "NativeWait.h"
#include "ProcessTable.h"

#include <functional>
#include <span>
#include <string>

namespace vesperon::win32 {

using HandOver = std::function<int(std::span<const std::string> arguments)>;

// "--after-exit" and "--after-quiet": waits in this start, then hands the
// arming over as a start with those arguments would (`handOver` is that
// start). Returns the exit code: the arming's, or 2 when nothing was
// waited for, whose reason is answered as every refusal is (a box where
// there is no console). The system's wait and outlets, or the given ones.
int WaitThenHandOver(process::NativeWait wait, const HandOver& handOver);
int WaitThenHandOver(const cli::AfterExit& command, const HandOver& handOver, process::IProcessTable& table,
                     IAnswerOutlets& outlets);

} // namespace vesperon::win32
