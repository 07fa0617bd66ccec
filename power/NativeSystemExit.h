#pragma once

#include "Services.h"

namespace vesperon::power {

// The window's exit request, made of the system this program is built for,
// one file per system: on Windows the privilege step and ExitWindowsEx
// (RequestSystemExit over the real system services), on Linux logind's
// PowerOff or Reboot on the system bus, never interactive.
class NativeSystemExit final : public ISystemExit {
public:
    ExitOutcome RequestSystemExit(ExitFlags flags) override;
};

} // namespace vesperon::power
