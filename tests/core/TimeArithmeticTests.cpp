// The time arithmetic of the window's model: moments, delays and the time left.
#include "Error.h"
#include "Moments.h"
#include "TimeArithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace vesperon {
namespace {

using testing::At;

// 5 October 2007.
constexpr double kDay = 39360.0;

// ---- Moments -------------------------------------------------------------

struct TruncateCase {
    const char* what;
    Moment in;
    Moment expected;
};

// Negative moments keep the day in the integer part and the time of day in the fraction's
// magnitude, so -1.25 is day -1 at 06:00. Dropping the milliseconds must move toward the whole
// second on both sides of the epoch, never up to the next one.
TEST(TruncateToSecond, DropsMillisecondsWithoutRounding) {
    const TruncateCase cases[] = {
        {"design value 20:04:48.474", 39360.83667215278, At(kDay, 20, 4, 48)},
        {"just before the next second", At(kDay, 20, 4, 48, 999), At(kDay, 20, 4, 48)},
        {"already whole", At(kDay, 20, 4, 48), At(kDay, 20, 4, 48)},
        {"midnight", kDay, kDay},
        {"last second of the day", At(kDay, 23, 59, 59, 999), At(kDay, 23, 59, 59)},
        {"before 1899: 29 Dec 06:00", -1.25, -1.25},
        {"before 1899 with milliseconds", At(-1, 6, 0, 0, 500), At(-1, 6, 0, 0)},
        {"far before 1899", At(-700, 13, 14, 15, 987), At(-700, 13, 14, 15)},
    };
    for (const auto& c : cases) {
        // The case's label goes with any failure, since otherwise only the two numbers would show
        // which row broke.
        EXPECT_DOUBLE_EQ(TruncateToSecond(c.in), c.expected) << c.what;
    }
}

// The day is taken after rounding to whole milliseconds, then toward zero. -700.9 gives -700, not
// -701, and 39360.999999999999 first rounds up to the next midnight, giving 39361.
TEST(DayNumberOf, UsesTheRoundedMillisecondCount) {
    EXPECT_EQ(DayNumberOf(39360.83667215278), 39360);
    EXPECT_EQ(DayNumberOf(-1.25), -1);
    EXPECT_EQ(DayNumberOf(-700.9), -700);
    // A hair below midnight is representation error, not 23:59:59.9999.
    EXPECT_EQ(DayNumberOf(39360.999999999999), 39361);
}

struct WithDateCase {
    const char* what;
    Moment date;
    Moment time;
    Moment expected;
};

// The time of day is the magnitude of the fraction, and for a date before the epoch it is
// subtracted. Date -5.3 with time 0.75 gives -5 - 0.75 = -5.75. Time -1.25 gives 0.25, so kDay +
// 0.25. A time of kDay + 1 has no fraction and leaves kDay.
TEST(WithDateOf, JoinsDateAndTimeOfDayOnBothSidesOfTheEpoch) {
    const WithDateCase cases[] = {
        {"both after the epoch", At(kDay, 1, 0, 0), At(100, 18, 0, 0), At(kDay, 18, 0, 0)},
        {"date before the epoch subtracts the time", -5.3, 0.75, -5.75},
        {"time taken from a moment before the epoch", kDay + 0.5, -1.25, kDay + 0.25},
        {"epoch day with a time", 0.0, 0.5, 0.5},
        {"date part only", At(kDay, 12, 0, 0), kDay + 1, kDay},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(WithDateOf(c.date, c.time), c.expected) << c.what;
    }
}

// ---- Delays --------------------------------------------------------------

struct FieldsCase {
    std::int32_t h, m, s;
    std::int64_t total;
};

// The total is h*3'600'000 + m*60'000 + s*1'000 in 64 bits, and negative fields subtract: 1:-5:0
// is 3'600'000 - 300'000 = 3'300'000. 1194 hours is 4'298'400'000, already past 2^32 - 1, and all
// three fields at either extreme times 3'661'000 stay exact.
TEST(DelayFromFields, IsExactWithoutWrapAround) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    const FieldsCase cases[] = {
        {0, 0, 0, 0},
        {1, 30, 0, 5'400'000},
        {1193, 0, 0, 4'294'800'000},
        {1194, 0, 0, 4'298'400'000},
        {1, -5, 0, 3'300'000},
        {0, 0, -1, -1'000},
        {kMax, kMax, kMax, std::int64_t{kMax} * 3'661'000},
        {kMin, kMin, kMin, std::int64_t{kMin} * 3'661'000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DelayFromFields(c.h, c.m, c.s), c.total) << c.h << ":" << c.m << ":" << c.s;
    }
}

// Only 1 to 4'294'967'295 ms is accepted. 1193:2:47 is 4'294'800'000 + 120'000 + 47'000 =
// 4'294'967'000, while 1193:2:48 lies 705 ms past the bound and throws, as do zero and negative
// totals such as 1:-60:0.
TEST(FieldDelayInterval, ArmsOnlyDelaysATimerCanRun) {
    EXPECT_EQ(FieldDelayInterval(0, 0, 1), 1'000u);
    EXPECT_EQ(FieldDelayInterval(1, -5, 0), 3'300'000u);
    EXPECT_EQ(FieldDelayInterval(1193, 2, 47), 4'294'967'000u);
    EXPECT_EQ(FieldDelayInterval(0, 0, 4'294'967), 4'294'967'000u);

    // The total column is not read here; each row only has to throw.
    const FieldsCase refused[] = {
        {0, 0, 0, 0}, {0, 0, -1, 0}, {1, -60, 0, 0}, {1194, 0, 0, 0}, {1193, 2, 48, 0}, {-1, -1, -1, 0},
        {std::numeric_limits<std::int32_t>::max(), 0, 0, 0},
    };
    for (const auto& c : refused) {
        EXPECT_THROW(FieldDelayInterval(c.h, c.m, c.s), Error) << c.h << ":" << c.m << ":" << c.s;
    }
}

// kDay + 50 is 50 * 86'400'000 = 4'320'000'000 ms, past any 32-bit count. Swapping the ends gives
// the same positive delay.
TEST(DelayBetween, IsSymmetricAndTruncates) {
    const Moment a = At(kDay, 20, 4, 48);
    EXPECT_EQ(DelayBetween(a, a), 0);
    EXPECT_EQ(DelayBetween(kDay, kDay + 50), 4'320'000'000);
    EXPECT_EQ(DelayBetween(kDay + 50, kDay), 4'320'000'000);

    // Whole-second moments an hour apart: the product is truncated, so the
    // result may fall one millisecond short, never long, and never further.
    bool sawShort = false;
    // Stepping by 97 seconds samples 891 starting seconds across the day. An hour, 1/24 of a day,
    // is not exact in binary, so some differences times 86'400'000 land just under 3'600'000.
    for (int second = 0; second < 86'400; second += 97) {
        const Moment from = At(kDay, 0, 0, second);
        const Moment to = from + 1.0 / 24;
        const std::int64_t forward = DelayBetween(from, to);
        EXPECT_EQ(forward, DelayBetween(to, from));
        EXPECT_TRUE(forward == 3'600'000 || forward == 3'599'999) << forward;
        sawShort = sawShort || forward == 3'599'999;
    }
    // At least one short result must appear, or the sample would not show the truncation at all.
    EXPECT_TRUE(sawShort);
}

// Both instants are millisecond counts, and the interval is the deadline minus now, returned
// unsigned.
TEST(IntervalToDeadline, ArmsOnlyFutureInstantsWithinRange) {
    constexpr std::int64_t now = 1'800'000'000'700;
    EXPECT_EQ(IntervalToDeadline(now, now + 1'000), 1'000u);
    EXPECT_EQ(IntervalToDeadline(now, now + 3'600'299), 3'600'299u);
    EXPECT_EQ(IntervalToDeadline(now, now + 86'400'000), 86'400'000u);
    // 2^32 - 1 ms is the longest a timer can run.
    EXPECT_EQ(IntervalToDeadline(now, now + 4'294'967'295), 4'294'967'295u);

    struct Refusal {
        const char* what;
        std::int64_t deadline;
        const char* words;
    };
    // Equal instants count as passed, so an armed interval is never zero. 50 days is 4'320'000'000
    // ms, past the 4'294'967'295 limit.
    const Refusal refusals[] = {
        {"an hour ago", now - 3'600'000, "already passed"},
        {"this very millisecond", now, "already passed"},
        {"a millisecond ago", now - 1, "already passed"},
        {"one millisecond past the range", now + 4'294'967'296, "too far ahead"},
        {"50 days ahead", now + 50 * 86'400'000LL, "too far ahead"},
    };
    // A refusal must throw Error, and its message must hold the row's words, so the two kinds of
    // refusal are told apart.
    for (const auto& r : refusals) {
        try {
            IntervalToDeadline(now, r.deadline);
            ADD_FAILURE() << r.what << " was armed";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(r.words), std::string::npos) << r.what << ": " << error.what();
        }
    }
}

// ---- Time left -----------------------------------------------------------

struct TimeLeftCase {
    std::int64_t ms;
    TimeLeft parts;
    const char* text;
};

// Each part is split toward zero and takes the sign of the total: -3'661'999 is -1 h, -1 min and
// -1 s, with the 999 ms dropped. Formatting joins the parts with colons and no padding.
TEST(TimeLeftText, SplitsTowardZeroAndPadsNothing) {
    const TimeLeftCase cases[] = {
        {5'400'000, {1, 30, 0}, "1:30:0"},
        {3'661'000, {1, 1, 1}, "1:1:1"},
        {59'999, {0, 0, 59}, "0:0:59"},
        {3'599'999, {0, 59, 59}, "0:59:59"},
        {61'000, {0, 1, 1}, "0:1:1"},
        {0, {0, 0, 0}, "0:0:0"},
        {-5'000, {0, 0, -5}, "0:0:-5"},
        {-61'000, {0, -1, -1}, "0:-1:-1"},
        {-3'661'999, {-1, -1, -1}, "-1:-1:-1"},
        {4'294'967'295, {1193, 2, 47}, "1193:2:47"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitTimeLeft(c.ms), c.parts) << c.ms;
        EXPECT_EQ(FormatTimeLeft(SplitTimeLeft(c.ms)), c.text) << c.ms;
    }
}

} // namespace
} // namespace vesperon
