// The timer component's contract, in virtual time.
#include "Timer.h"
#include "Error.h"
#include "VirtualTime.h"

#include <gtest/gtest.h>

namespace vesperon {
namespace {

TEST(Timer, KeepsTheComponentContract) {
    testing::VirtualTime time(0);
    int ticks = 0;
    TTimer timer(time, false, 1'000);
    timer.SetOnTimer([&ticks] { ++ticks; });
    time.Advance(5'000);
    EXPECT_EQ(ticks, 0) << "disabled timer ticked";

    timer.SetEnabled(true);
    time.Advance(2'500);
    EXPECT_EQ(ticks, 2);
    timer.SetInterval(1'000); // same value: the running period goes on
    time.Advance(500);
    EXPECT_EQ(ticks, 3);
    time.Advance(700);
    timer.SetInterval(2'000); // real change: a new full period from now
    time.Advance(1'999);
    EXPECT_EQ(ticks, 3);
    time.Advance(1);
    EXPECT_EQ(ticks, 4);

    timer.SetInterval(0); // a zero interval never runs
    time.Advance(10'000);
    EXPECT_EQ(ticks, 4);
    timer.SetInterval(0xFFFF'FFFFu); // the full 32-bit range, not wrapped
    time.Advance(0xFFFF'FFFEll);
    EXPECT_EQ(ticks, 4);
    time.Advance(1);
    EXPECT_EQ(ticks, 5);
}

TEST(Timer, RefusedStartChangesNothing) {
    testing::VirtualTime time(0);
    int ticks = 0;
    TTimer timer(time, true, 1'000);
    timer.SetOnTimer([&ticks] { ++ticks; });
    time.Advance(1'500);
    time.RefuseStarts(1);
    EXPECT_THROW(timer.SetInterval(5'000), Error);
    EXPECT_EQ(timer.GetInterval(), 1'000u);
    time.Advance(500);
    EXPECT_EQ(ticks, 2) << "the old period was disturbed";
}

} // namespace
} // namespace vesperon
