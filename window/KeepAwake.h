#pragma once

#include "ModelInterfaces.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An armed computer that falls asleep on its own misses its moment: the
// action would come only when somebody wakes it. So the program holds off
// the system's idle sleep exactly while something is armed, and lets go
// the moment nothing is. One hold at a time: re-arming moves the reason
// along, never holds twice. Where the system can, it also wakes the
// computer for the moment, should it sleep anyway (the user's own sleep,
// the lid), and the wake follows the moment wherever it moves.
namespace vesperon {

class KeepAwake {
public:
    // A wake is moved only when it has moved by this much: a delay's moment,
    // read from the wall clock and the timers' own clock, wanders by a few
    // milliseconds from one second to the next, and the system's timer need
    // not follow that.
    static constexpr std::int64_t kWakeMovedMs = 1'000;

    explicit KeepAwake(IKeepAwake& system) : system_(system) {}
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    // What is coming ("Shutdown at 23:00") and when to wake the computer for
    // it; empty and none when nothing is armed.
    void Follow(std::string_view coming, std::optional<Instant> wake);

private:
    IKeepAwake& system_;
    std::string held_;            // the reason given for the hold; empty when none
    std::optional<Instant> wake_; // the wake asked for; none when none
};

} // namespace vesperon
