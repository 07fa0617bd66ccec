#pragma once

#include "ModelInterfaces.h"

#include <functional>
#include <utility>

namespace vesperon::qt {

// The exit request, made so that the window goes on answering while the
// system waits for someone to give a password: such a request is made on a
// thread of its own while the event loop turns, as under a message box.
// A request answered at once, and the question asked at arming (which is
// bounded), stay on the window's thread.
//
// When the program ends meanwhile (the window closed: Cancel, the close
// box, the session's end all end every event loop), the request is
// withdrawn at once (`withdraw`, which must make the system's request
// return without waiting: NativeSystemExit::Withdraw) and the window ends
// without waiting for the system's answer.
class ResponsiveSystemExit final : public ISystemExit {
public:
    ResponsiveSystemExit(ISystemExit& system, std::function<void()> withdraw)
        : system_(system), withdraw_(std::move(withdraw)) {}
    ExitAllowance Permission(ExitFlags flags) override { return system_.Permission(flags); }
    ExitOutcome RequestSystemExit(ExitFlags flags, Authorization authorization) override;

private:
    ISystemExit& system_;
    std::function<void()> withdraw_;
};

} // namespace vesperon::qt
