#pragma once

#include "ModelInterfaces.h"

#include <string>
#include <string_view>

// An armed computer that falls asleep on its own misses its moment: the
// action would come only when somebody wakes it. So the program holds off
// the system's idle sleep exactly while something is armed, and lets go
// the moment nothing is. One hold at a time: re-arming moves the reason
// along, never holds twice.
namespace vesperon {

class KeepAwake {
public:
    explicit KeepAwake(IKeepAwake& system) : system_(system) {}
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    // What is coming ("Shutdown at 23:00"); empty when nothing is armed.
    void Follow(std::string_view coming);

private:
    IKeepAwake& system_;
    std::string held_; // the reason given for the hold; empty when none
};

} // namespace vesperon
