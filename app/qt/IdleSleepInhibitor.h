#pragma once

#include "Services.h"

namespace vesperon::qt {

// Holds off the desktop's idle sleep while the action is armed.
class IdleSleepInhibitor final : public IKeepAwake {
public:
    void HoldOffIdleSleep(std::string_view reason) override;
    void AllowIdleSleep() override;
};

} // namespace vesperon::qt
