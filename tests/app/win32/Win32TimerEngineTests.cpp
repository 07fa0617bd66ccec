// The timer engine: long periods in segments, ticks in phase, refusals.
#include "TestWindow.h"
#include "Win32TimerEngine.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace vesperon::win32 {
namespace {

using testing::PumpFor;

// Each case gives a period, the longest wait one segment may have, and the number of segments it
// must come to.
struct SegmentCase {
    Interval period;
    Interval longest;
    std::size_t pieces;
    friend void PrintTo(const SegmentCase& c, std::ostream* out) { *out << c.period << " ms"; }
};

class Segments : public ::testing::TestWithParam<SegmentCase> {};

// The segments must add up to the period exactly, none may exceed the longest wait, and they may
// differ by at most 1 ms, so a long period is split evenly rather than capped. For 150 with a
// limit of 40, four pieces such as 38, 38, 37, 37 meet all three checks.
TEST_P(Segments, LongPeriodsAreChainedNeverClamped) {
    const SegmentCase c = GetParam();
    const std::vector<Interval> segments = PeriodSegments(c.period, c.longest);
    ASSERT_EQ(segments.size(), c.pieces);
    // The sum is taken in 64 bits so that segments of a period near 0xFFFF'FFFF cannot wrap.
    EXPECT_EQ(std::accumulate(segments.begin(), segments.end(), std::uint64_t{0}), c.period);
    EXPECT_LE(*std::ranges::max_element(segments), c.longest);
    EXPECT_LE(*std::ranges::max_element(segments) - *std::ranges::min_element(segments), 1U);
}

// With USER_TIMER_MAXIMUM at 0x7FFF'FFFF, 0x8000'0000 is one more than a segment holds and needs
// 2. 0xFFFF'FFFF is one more than two segments hold and needs 3. 4'294'966'296 is 999 less than
// that and fits in 2.
INSTANTIATE_TEST_SUITE_P(
    Table, Segments,
    ::testing::Values(SegmentCase{1'000, USER_TIMER_MAXIMUM, 1}, SegmentCase{USER_TIMER_MAXIMUM, USER_TIMER_MAXIMUM, 1},
                      SegmentCase{0x8000'0000U, USER_TIMER_MAXIMUM, 2}, SegmentCase{0xFFFF'FFFFU, USER_TIMER_MAXIMUM, 3},
                      SegmentCase{150, 40, 4}, SegmentCase{4'294'966'296U, USER_TIMER_MAXIMUM, 2}));

HWND NoWindow() {
    return nullptr;
}

// At 40 ms a segment, 150 ms is four chained waits, and the tick comes only when the last has run.
// In 520 ms of pumping that allows two or three ticks, and the bounds leave room for scheduling
// delay.
TEST(Win32TimerEngine, AChainedPeriodElapsesWhole) {
    // Segments of at most 40 ms stand in for SetTimer's longest wait.
    Win32TimerEngine engine(GetModuleHandleW(nullptr), 40);
    std::vector<ULONGLONG> ticks;
    const ULONGLONG start = GetTickCount64();
    const auto id = engine.Start(150, [&] { ticks.push_back(GetTickCount64() - start); });
    ASSERT_NE(id, ITimerEngine::kNoTimer);
    PumpFor(NoWindow(), 520);
    engine.Stop(id);
    ASSERT_GE(ticks.size(), 2U);
    ASSERT_LE(ticks.size(), 3U);
    EXPECT_GE(ticks[0], 140U);
    EXPECT_LT(ticks[0], 260U);
    EXPECT_GE(ticks[1] - ticks[0], 100U);
}

// A period of 200 with 50 left counts as begun 150 ms ago. So the first tick comes after about 50
// ms and the next a whole period later, checked with 50 ms of slack.
TEST(Win32TimerEngine, AStartInPhaseTicksFirstAfterTheRestOfItsPeriod) {
    Win32TimerEngine engine(GetModuleHandleW(nullptr));
    std::vector<ULONGLONG> ticks;
    const ULONGLONG start = GetTickCount64();
    const auto id = engine.StartInPhase(200, 50, [&] { ticks.push_back(GetTickCount64() - start); });
    ASSERT_NE(id, ITimerEngine::kNoTimer);
    EXPECT_GE(engine.Elapsed(id), 149U) << "counted as begun 150 ms ago";
    PumpFor(NoWindow(), 500);
    engine.Stop(id);
    ASSERT_GE(ticks.size(), 2U);
    EXPECT_GE(ticks[0], 45U);
    EXPECT_LT(ticks[0], 150U);
    EXPECT_GE(ticks[1] - ticks[0], 150U) << "the next tick a whole period after the first";
}

// At 50 ms, 330 ms of pumping should give at least three ticks. Another 150 ms after Stop must add
// none, and no timer may remain running.
TEST(Win32TimerEngine, PeriodicTimersTickUntilStopped) {
    Win32TimerEngine engine(GetModuleHandleW(nullptr));
    int ticks = 0;
    const auto id = engine.Start(50, [&] { ++ticks; });
    PumpFor(NoWindow(), 330);
    engine.Stop(id);
    const int seen = ticks;
    PumpFor(NoWindow(), 150);
    EXPECT_GE(seen, 3);
    EXPECT_EQ(ticks, seen);
    EXPECT_EQ(engine.RunningTimers(), 0U);
}

// The lambda holds id by reference, so Stop gets the current id and the new timer's id is written
// back for the final Stop. first staying at 1 shows the stopped timer never ticked again.
TEST(Win32TimerEngine, ATimerMayStopAndRestartItselfFromItsTick) {
    Win32TimerEngine engine(GetModuleHandleW(nullptr));
    int first = 0;
    int second = 0;
    ITimerEngine::TimerId id = ITimerEngine::kNoTimer;
    id = engine.Start(30, [&] {
        ++first;
        engine.Stop(id);
        id = engine.Start(30, [&] { ++second; });
    });
    PumpFor(NoWindow(), 200);
    EXPECT_EQ(first, 1);
    EXPECT_GE(second, 2);
    engine.Stop(id);
}

// Zero is how SetTimer reports that no timer was made.
UINT_PTR WINAPI RefusingSetTimer(HWND, UINT_PTR, UINT, TIMERPROC) {
    return 0;
}

// The engine answers the refusal with kNoTimer. TTimer turns that into an exception with this
// message and stays disabled.
TEST(Win32TimerEngine, NoSystemTimerMeansNotEnoughTimers) {
    Win32TimerEngine engine(GetModuleHandleW(nullptr), USER_TIMER_MAXIMUM, TimerApi{&RefusingSetTimer, ::KillTimer});
    EXPECT_EQ(engine.Start(1'000, [] {}), ITimerEngine::kNoTimer);
    TTimer timer(engine, false, 1'000);
    timer.SetOnTimer([] {});
    try {
        timer.SetEnabled(true);
        FAIL() << "the timer started";
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "Not enough timers available");
    }
    EXPECT_FALSE(timer.Enabled());
}

} // namespace
} // namespace vesperon::win32
