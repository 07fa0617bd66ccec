#pragma once

#include "ModelInterfaces.h"

namespace vesperon::power {

// The window's exit request, made of the system this program is built for,
// one file per system: on Windows the privilege step and InitiateShutdownW
// (RequestSystemExit over the real system calls); on Linux logind's
// PowerOff or Reboot on the system bus, after asking logind at arming
// whether it will be allowed (CanPowerOff, CanReboot).
class NativeSystemExit final : public ISystemExit {
public:
    ExitAllowance Permission(ExitFlags flags) override;
    ExitOutcome RequestSystemExit(ExitFlags flags, Authorization authorization) override;
};

} // namespace vesperon::power
