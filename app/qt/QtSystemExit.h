#pragma once

#include "Services.h"

namespace vesperon::qt {

// The window's exit request, made through the power module's binding for
// this system (logind on Linux).
class QtSystemExit final : public ISystemExit {
public:
    ExitOutcome RequestSystemExit(ExitFlags flags) override;
};

} // namespace vesperon::qt
