#include "KeepAwake.h"

#include <cstdlib>

namespace vesperon {

void KeepAwake::Follow(std::string_view coming, std::optional<Instant> wake) {
    if (coming != held_) {
        if (held_.empty()) {
            system_.HoldOffIdleSleep(coming);
        } else if (coming.empty()) {
            system_.AllowIdleSleep();
        } else {
            system_.RenewHold(coming);
        }
        held_ = coming;
    }
    if (held_.empty()) wake.reset(); // nothing armed, nothing to wake for
    const bool moved = wake.has_value() != wake_.has_value() ||
                       (wake && std::llabs(*wake - *wake_) >= kWakeMovedMs);
    if (!moved) return;
    wake_ = wake;
    system_.WakeAt(wake_);
}

} // namespace vesperon
