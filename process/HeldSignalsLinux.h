#pragma once

#include <signal.h>

#include <initializer_list>

// The user's interruptions of a wait (SIGINT, SIGTERM, SIGHUP), held back
// for a signalfd while the holder lives, so one that comes while the wait
// is between two sleeps (a list read again, a line said, counters read)
// is met by the next; let through again after, where one still pending
// ends the command at once.
namespace vesperon::process {

class HeldSignals {
public:
    HeldSignals() {
        sigemptyset(&held_);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held_, signal);
        sigprocmask(SIG_BLOCK, &held_, &before_);
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
    ~HeldSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    const sigset_t& Set() const { return held_; }

private:
    sigset_t held_{};
    sigset_t before_{};
};

} // namespace vesperon::process
