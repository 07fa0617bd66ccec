// The period rule both timer engines follow, as a table: when a period is
// due, where the next one starts, and what a late look drops.
#include "TimerPeriod.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vesperon {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(TimerPeriod, DueAtItsEndAndTheNextFollowsOnOrStartsNow) {
    struct Case {
        const char* what;
        nanoseconds start;
        nanoseconds period;
        nanoseconds now;
        bool due;
        nanoseconds startAfter;
    };
    constexpr nanoseconds kMs = milliseconds(1);
    // The longest period the window asks for, 0xFFFFFFFF ms.
    constexpr nanoseconds kLongest = milliseconds(4'294'967'295);
    const Case cases[] = {
        {"long before the end", 1'000 * kMs, 100 * kMs, 1'000 * kMs, false, 1'000 * kMs},
        // A wait that comes back a fraction early is no tick.
        {"a nanosecond before the end", 1'000 * kMs, 100 * kMs, 1'100 * kMs - nanoseconds(1), false, 1'000 * kMs},
        {"at the end", 1'000 * kMs, 100 * kMs, 1'100 * kMs, true, 1'100 * kMs},
        // Lateness does not move the phase.
        {"late, inside the next period", 1'000 * kMs, 100 * kMs, 1'150 * kMs, true, 1'100 * kMs},
        {"a nanosecond short of a missed period", 1'000 * kMs, 100 * kMs, 1'200 * kMs - nanoseconds(1), true,
         1'100 * kMs},
        // One tick stands for the periods missed; the next starts now.
        {"a whole period missed", 1'000 * kMs, 100 * kMs, 1'200 * kMs, true, 1'200 * kMs},
        {"hours asleep", 1'000 * kMs, 100 * kMs, 3'601'234 * kMs, true, 3'601'234 * kMs},
        // A period picked up in its phase began before the clock's zero.
        {"begun before the clock's zero", -70 * kMs, 100 * kMs, 30 * kMs, true, 30 * kMs},
        {"begun before the clock's zero, not yet due", -70 * kMs, 100 * kMs, 29 * kMs, false, -70 * kMs},
        {"the longest period, a millisecond short", 5 * kMs, kLongest, kLongest + 4 * kMs, false, 5 * kMs},
        {"the longest period at its end", 5 * kMs, kLongest, kLongest + 5 * kMs, true, kLongest + 5 * kMs},
        {"a period of a millisecond, in nanoseconds", nanoseconds(7), kMs, kMs + nanoseconds(7), true,
         kMs + nanoseconds(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PeriodCheck checked = CheckPeriod(c.start, c.period, c.now);
        EXPECT_EQ(checked.due, c.due);
        EXPECT_EQ(checked.start.count(), c.startAfter.count());
    }
}

} // namespace
} // namespace vesperon
