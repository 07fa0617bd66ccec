#pragma once

#include "QuietArgument.h"
#include "QuietWatch.h"

#include <chrono>
#include <memory>

// The system's counters of what the machine does, as far as waiting for it
// to be quiet needs them: the bytes each interface has received and sent
// (loopback left out), and the time all processors have been busy and
// idle. One binding per system (/proc on Linux; GetIfTable2 and
// GetSystemTimes on Windows); the judgement (QuietWatch.h) and the wait
// (QuietWait.h) are written once over this interface.
namespace vesperon::process {

struct PauseEnd {
    bool interrupted = false;
    int signal = 0; // what interrupted it, where the system names it (Linux: the signal)
};

class IActivityCounters {
public:
    virtual ~IActivityCounters() = default;
    // The counters now, with the time they were read on a clock that stops
    // while the machine sleeps (a sleep is not quiet time). Raises
    // std::system_error when the system does not give them.
    virtual ActivityReading Read(cli::Activity activity) = 0;
    // Sleeps this long, unless the user interrupts the wait (Ctrl-C, or the
    // terminal or the session ending) first.
    virtual PauseEnd Pause(std::chrono::milliseconds period) = 0;
};

// The running system's. On Linux it holds back SIGINT, SIGTERM and SIGHUP
// for its pauses while it lives; make it for the wait, and let it go
// before anything follows.
std::unique_ptr<IActivityCounters> NativeActivityCounters();

} // namespace vesperon::process
