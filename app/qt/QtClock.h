#pragma once

#include "Services.h"

namespace vesperon::qt {

// The local clock, to the millisecond.
class QtClock final : public IClock {
public:
    Moment Now() override;
};

} // namespace vesperon::qt
