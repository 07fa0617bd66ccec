#pragma once

#include "Services.h"

#include <windows.h>

namespace vesperon::win32 {

// The thread's execution state, as the system's power manager reads it: a
// seam so tests can record what is asked without the system in the way.
struct ExecutionStateApi {
    EXECUTION_STATE (*setThreadExecutionState)(EXECUTION_STATE flags) = &SetThreadExecutionState;
};

// While armed the system may not sleep on its own: ES_SYSTEM_REQUIRED holds
// off idle sleep only (the lid, the power button and Start > Sleep still
// sleep, and the display may turn off), and ES_CONTINUOUS keeps the state
// until it is set again, which ES_CONTINUOUS alone does to let go.
class ExecutionStateKeepAwake final : public IKeepAwake {
public:
    explicit ExecutionStateKeepAwake(ExecutionStateApi api = {}) : api_(api) {}
    void HoldOffIdleSleep(std::string_view reason) override;
    void AllowIdleSleep() override;

private:
    ExecutionStateApi api_;
};

} // namespace vesperon::win32
