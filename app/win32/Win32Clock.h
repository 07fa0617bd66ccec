#pragma once

#include "ModelInterfaces.h"

#include <string>

namespace vesperon::win32 {

// The local clock, to the millisecond, and the system's zone rules.
class Win32Clock final : public IClock {
public:
    Moment LocalNow() override;
    Instant UtcNow() override;
    LocalInstant InstantOf(Moment local) override;
    Moment LocalOf(Instant instant) override;
    std::string ShortTimeText(Instant instant) override;
};

} // namespace vesperon::win32
