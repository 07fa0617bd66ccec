/*
 * Checks that moments, held as a double count of days from an epoch that reads 1899-12-30 00:00,
 * convert to calendar times and back. The table covers dates before the epoch, the years 1 and
 * 9999, and single milliseconds. Further tests fix how rounding behaves: a fraction that rounds up
 * to a whole day moves the date, and the calendar agrees with the second that TruncateToSecond
 * cuts. DecodeMoment and EncodeMoment split a moment into a sign, a day count and milliseconds of
 * the day.
 */
#include "CalendarTime.h"
#include "TimeArithmetic.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vesperon {

// Readable failures: found by argument-dependent lookup, so outside the
// unnamed namespace.
void PrintTo(const CivilTime& c, std::ostream* out) {
    *out << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second << "."
         << c.millisecond;
}

namespace {

struct CivilCase {
    Moment moment;
    CivilTime civil;
    friend void PrintTo(const CivilCase& c, std::ostream* out) { *out << c.civil.year << "-" << c.civil.month << "-" << c.civil.day; }
};

class CivilTimes : public ::testing::TestWithParam<CivilCase> {};

TEST_P(CivilTimes, MomentsAndCalendarTimesMatch) {
    const CivilCase c = GetParam();
    EXPECT_EQ(CivilOf(c.moment), c.civil);
    // The comparison uses a tolerance because MomentOf computes a double; 1e-9 of a day is about
    // 0.09 ms, well under the millisecond the calendar keeps.
    EXPECT_NEAR(MomentOf(c.civil), c.moment, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CivilTimes,
    ::testing::Values(CivilCase{39360.83667215278, {2007, 10, 5, 20, 4, 48, 474}},
                      CivilCase{0.0, {1899, 12, 30, 0, 0, 0, 0}}, CivilCase{-1.25, {1899, 12, 29, 6, 0, 0, 0}},
                      CivilCase{2.5, {1900, 1, 1, 12, 0, 0, 0}}, CivilCase{-693593.0, {1, 1, 1, 0, 0, 0, 0}},
                      CivilCase{2958465.0 + 86'399'999.0 / 86'400'000.0, {9999, 12, 31, 23, 59, 59, 999}},
                      CivilCase{40000.0 + 1.0 / 86'400'000.0, {2009, 7, 6, 0, 0, 0, 1}}));

TEST(CivilOf, RoundingToTheNextMidnightMovesTheDate) {
    // The fraction 0.9999999999999 rounds to 86,400,000 ms, a full day, so this is 00:00 of day 2,
    // which is 1900-01-01; the same magnitude before the epoch lands on day -2, which is
    // 1899-12-28.
    EXPECT_EQ(CivilOf(1.9999999999999), (CivilTime{1900, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(CivilOf(-1.9999999999999), (CivilTime{1899, 12, 28, 0, 0, 0, 0}));
}

// The calendar reads a moment as the arithmetic does. This one lies a hair
// from 12:12:49.9995: rounding its fraction alone would give 12:12:49.999,
// a second earlier than the one the handlers count from.
TEST(CivilOf, AgreesWithTheSecondTheArithmeticCuts) {
    const Moment nearATie = 43833.508912031248;
    EXPECT_EQ(CivilOf(nearATie), (CivilTime{2020, 1, 3, 12, 12, 50, 0}));
    EXPECT_EQ(CivilOf(TruncateToSecond(nearATie)), (CivilTime{2020, 1, 3, 12, 12, 50, 0}));
    EXPECT_EQ(DayNumberOf(nearATie), DecodeMoment(nearATie).DayNumber());
}

struct DecodeCase {
    const char* what;
    Moment moment;
    bool negative;
    std::int64_t days;
    std::int64_t msOfDay;
};

TEST(DecodeMoment, KeepsTheSignApartFromTheDayAndTime) {
    // The last row shows rounding carrying into the day: 39360.999999999999 decodes as day 39361
    // at 0 ms, not as a time just before midnight on day 39360.
    const DecodeCase cases[] = {
        {"the epoch", 0.0, false, 0, 0},
        {"noon on the epoch day", 0.5, false, 0, 43'200'000},
        {"noon on the epoch day, written before it", -0.5, true, 0, 43'200'000},
        {"29 Dec 1899 06:00", -1.25, true, 1, 21'600'000},
        {"design value", 39360.83667215278, false, 39360, 72'288'474},
        {"a hair below midnight", 39360.999999999999, false, 39361, 0},
    };
    for (const auto& c : cases) {
        const MomentParts parts = DecodeMoment(c.moment);
        EXPECT_EQ(parts.negative, c.negative) << c.what;
        EXPECT_EQ(parts.days, c.days) << c.what;
        EXPECT_EQ(parts.msOfDay, c.msOfDay) << c.what;
    }
}

TEST(EncodeMoment, SubtractsTheTimeOfDayBeforeTheEpoch) {
    // Day -1 with 6 hours gives -1 - 0.25 = -1.25, whereas DecodeMoment gives that same moment as
    // negative, 1 day and 21,600,000 ms.
    EXPECT_DOUBLE_EQ(EncodeMoment(-1, 21'600'000), -1.25);
    EXPECT_DOUBLE_EQ(EncodeMoment(0, 43'200'000), 0.5);
    EXPECT_DOUBLE_EQ(EncodeMoment(39360, 72'288'474), 39360.83667215278);
}

} // namespace
} // namespace vesperon
