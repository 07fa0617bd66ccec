#include "TimerPeriod.h"

namespace vesperon {

PeriodCheck CheckPeriod(std::chrono::nanoseconds start, std::chrono::nanoseconds period,
                        std::chrono::nanoseconds now) noexcept {
    if (now < start + period) return {false, start};
    const std::chrono::nanoseconds next = start + period;
    return {true, next + period <= now ? now : next};
}

} // namespace vesperon
