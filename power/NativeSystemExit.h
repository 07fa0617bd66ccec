#pragma once

#include "ModelInterfaces.h"

#include <mutex>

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

    // Gives up, from any thread, the request that waits for someone to give
    // a password, and every later one: for a program that ends meanwhile.
    // The request returns at once, refused. On Linux its connection to the
    // system bus is closed, and with it the question: polkit cancels the
    // authentication it began for a caller that leaves the bus, and the
    // desktop's agent takes its dialog away. Windows asks no password, so
    // there is nothing to give up.
    void Withdraw();

private:
    std::mutex waiting_;   // guards the two below
    int waitingOn_ = -1;   // the socket of the request that waits (Linux)
    bool withdrawn_ = false;
};

} // namespace vesperon::power
