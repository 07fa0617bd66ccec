#include "Win32Clock.h"

#include "MomentConversion.h"
#include "ZoneRules.h"

namespace vesperon::win32 {

Moment Win32Clock::LocalNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return MomentOf(now);
}

Instant Win32Clock::UtcNow() {
    return CurrentInstant();
}

LocalInstant Win32Clock::InstantOf(Moment local) {
    return InstantOfLocal(local, nullptr);
}

Moment Win32Clock::LocalOf(Instant instant) {
    return MomentOfLocalWallMs(instant + ZoneOffsetMsAt(nullptr, instant));
}

std::string Win32Clock::ShortTimeText(Instant instant) {
    return ShortTimeTextOf(instant);
}

} // namespace vesperon::win32
