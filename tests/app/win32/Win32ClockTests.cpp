// Local time as a Moment, and the clock that reads it.
#include "MomentConversion.h"
#include "Win32Clock.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace vesperon::win32 {
namespace {

// The moment is a day count with a fraction, and SystemTimeOf splits it into civil fields. The
// weekday comes from the date, so it must agree with DayOfWeek (5, a Friday). Converting back with
// MomentOf must land within 1e-9 of a day of where it started.
TEST(CivilTime, SystemTimesCarryTheDayOfTheWeek) {
    EXPECT_EQ(DayOfWeek({2007, 10, 5}), 5) << "a Friday";
    const SYSTEMTIME value = SystemTimeOf(39360.83667215278);
    EXPECT_EQ(value.wDayOfWeek, 5);
    EXPECT_EQ((CivilTime{value.wYear, value.wMonth, value.wDay, value.wHour, value.wMinute, value.wSecond,
                         value.wMilliseconds}),
              (CivilTime{2007, 10, 5, 20, 4, 48, 474}));
    EXPECT_NEAR(MomentOf(value), 39360.83667215278, 1e-9);
}

// A Moment counts days, so the 100 ms tolerance is 100 / 86,400,000 of a day. Up to 20 reads are
// taken 7 ms apart because a read can fall on a whole second. The loop stops at the first read
// with nonzero milliseconds, which shows the clock keeps them.
TEST(Win32Clock, ReadsLocalTimeToTheMillisecond) {
    Win32Clock clock;
    bool sawMilliseconds = false;
    for (int i = 0; i < 20 && !sawMilliseconds; ++i) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        const Moment read = clock.LocalNow();
        const Moment local = MomentOf(CivilTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds});
        EXPECT_NEAR(read, local, 100.0 / 86'400'000.0);
        sawMilliseconds = CivilOf(read).millisecond != 0;
        Sleep(7);
    }
    EXPECT_TRUE(sawMilliseconds);
}

} // namespace
} // namespace vesperon::win32
