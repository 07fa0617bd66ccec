#pragma once

#include "ModelInterfaces.h"

namespace vesperon::qt {

// The exit request, made so that the window goes on answering while the
// system waits for someone to give a password: such a request is made on a
// thread of its own while the event loop turns, as under a message box.
// A request answered at once, and the question asked at arming (which is
// bounded), stay on the window's thread.
class ResponsiveSystemExit final : public ISystemExit {
public:
    explicit ResponsiveSystemExit(ISystemExit& system) : system_(system) {}
    ExitAllowance Permission(ExitFlags flags) override { return system_.Permission(flags); }
    ExitOutcome RequestSystemExit(ExitFlags flags, Authorization authorization) override;

private:
    ISystemExit& system_;
};

} // namespace vesperon::qt
