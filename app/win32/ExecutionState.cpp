#include "ExecutionState.h"

namespace vesperon::win32 {

void ExecutionStateKeepAwake::HoldOffIdleSleep(std::string_view) {
    api_.setThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
}

void ExecutionStateKeepAwake::AllowIdleSleep() {
    api_.setThreadExecutionState(ES_CONTINUOUS);
}

} // namespace vesperon::win32
