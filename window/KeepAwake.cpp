#include "KeepAwake.h"

namespace vesperon {

void KeepAwake::Follow(std::string_view coming) {
    if (coming == held_) return;
    if (!held_.empty()) system_.AllowIdleSleep();
    held_ = coming;
    if (!held_.empty()) system_.HoldOffIdleSleep(held_);
}

} // namespace vesperon
