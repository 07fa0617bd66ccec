#pragma once

#include "ModelInterfaces.h"

namespace vesperon::qt {

// The local clock, to the millisecond, and the zone rules of the C
// library (tzdata, the TZ variable included).
class QtClock final : public IClock {
public:
    Moment LocalNow() override;
    Instant UtcNow() override;
    LocalInstant InstantOf(Moment local) override;
    Moment LocalOf(Instant instant) override;
    std::string ShortTimeText(Instant instant) override;
};

} // namespace vesperon::qt
