// The moment of the action whatever the clock does: zones and their
// changes, the wall clock set while armed, sleep, stalls and activating
// again, all in virtual time.
#include "ZonedWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesperon {
namespace {

using testing::Local;
using testing::VirtualTime;
using testing::Wall;
using testing::ZoneCase;
using testing::ZoneCases;
using testing::ZonedWindow;
using testing::kHour;
using testing::kMinute;
using testing::kSecond;
using TimerClock = VirtualTime::TimerClock;

// 22:00 on the day before a local date and time.
std::int64_t EveningBefore(std::int64_t wall) {
    return wall - wall % kMsPerDay - 2 * kHour;
}

TEST(WallClock, SetTimeFiresAtTheInstantTheZoneGivesTheChosenTime) {
    for (const ZoneCase& c : ZoneCases()) {
        SCOPED_TRACE(c.what);
        // Started and picked three quarters of a second past the second:
        // the chosen second is the one picked, not the next.
        ZonedWindow w(EveningBefore(c.localWall) + 750, c.zone());
        w.PickMoment(Local(c.localWall + 750));
        w.Activate();
        if (c.expected.kind == LocalInstant::Kind::Skipped) {
            ASSERT_EQ(w.run.dialogs.errors.size(), 1u);
            EXPECT_NE(w.run.dialogs.errors[0].find("does not exist"), std::string::npos) << w.run.dialogs.errors[0];
            EXPECT_FALSE(w.form().Timer1.Enabled());
            w.run.time.Advance(24 * kHour);
            EXPECT_EQ(w.Requests(), 0u);
            continue;
        }
        ASSERT_TRUE(w.run.dialogs.errors.empty()) << w.run.dialogs.errors[0];
        // Armed at once for the real distance, not the calendar's, before
        // any tick has looked at the wall clock again.
        EXPECT_EQ(w.form().Timer1.GetInterval(), static_cast<Interval>(c.expected.first - w.run.time.UtcNow()));
        w.ExpectFiresIn(c.expected.first - w.run.time.UtcNow());
    }
}

TEST(WallClock, TheRangeRulesApplyToTheRealDistance) {
    struct Case {
        const char* what;
        std::int64_t startWall;
        std::int64_t calendarAhead; // on the wall clock
        std::int64_t realAhead;     // 0: refused
    };
    const Case cases[] = {
        // Nearly 49 days 17:02:47 on the calendar, an hour more in real
        // time: the clocks go back in between.
        {"the clocks go back in between", Wall(2024, 9, 20, 12, 0), 49 * kMsPerDay + 17 * kHour + 2 * kMinute, 0},
        // Beyond 49 days 17:02:47 on the calendar, within it in real time:
        // the clocks go forward in between.
        {"the clocks go forward in between", Wall(2024, 2, 20, 12, 0), 49 * kMsPerDay + 17 * kHour + 30 * kMinute,
         49 * kMsPerDay + 16 * kHour + 30 * kMinute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZonedWindow w(c.startWall, testing::Berlin2024());
        w.PickMoment(Local(c.startWall + c.calendarAhead));
        w.Activate();
        const std::vector<std::string>& errors = w.run.dialogs.errors;
        if (c.realAhead == 0) {
            EXPECT_EQ(errors.size(), 1u);
            for (const std::string& error : errors) EXPECT_NE(error.find("too far ahead"), std::string::npos) << error;
            EXPECT_FALSE(w.form().Timer1.Enabled());
            continue;
        }
        EXPECT_TRUE(errors.empty()) << errors.front();
        if (!errors.empty()) continue;
        EXPECT_EQ(w.form().Timer1.GetInterval(), static_cast<Interval>(c.realAhead));
        w.ExpectFiresIn(c.realAhead);
    }
}

struct JumpCase {
    const char* what;
    bool setTime;                 // a chosen moment, or a delay of two hours
    std::int64_t jump;            // the wall clock set forward (or back)
    const char* shownAfter;       // the time left one tick after the jump
    std::int64_t firesAfterTick;  // the real time from that tick to the action
    std::int64_t armedFor = 0;    // the real time from Activate to the jump
};

TEST(WallClock, ASetTimeFollowsTheWallClockAndADelayDoesNot) {
    const JumpCase cases[] = {
        {"set time, clock forward an hour", true, kHour, "0:59:59", kHour - 1'000},
        {"set time, clock back an hour", true, -kHour, "2:59:59", 3 * kHour - 1'000},
        // Nobody saw that coming: a last minute of countdown first.
        {"set time, clock forward past the moment", true, 3 * kHour, "0:1:0", kMinute},
        // In the last minute, 13:59:30: the tick after the jump reads 14:00
        // exactly, the moment itself, and nobody saw it coming either.
        {"set time, clock forward onto the moment", true, 29 * kSecond, "0:1:0", kMinute, 2 * kHour - 30 * kSecond},
        // Time synchronisation steps the clock by seconds: a chosen time
        // follows even that.
        {"set time, clock forward 30 seconds", true, 30 * kSecond, "1:59:29", 2 * kHour - 31'000},
        {"set time, clock back 30 seconds", true, -30 * kSecond, "2:0:29", 2 * kHour + 29'000},
        {"set delay, clock forward an hour", false, kHour, "1:59:59", 2 * kHour - 1'000},
        {"set delay, clock forward 30 seconds", false, 30 * kSecond, "1:59:59", 2 * kHour - 1'000},
        {"set delay, clock back an hour", false, -kHour, "1:59:59", 2 * kHour - 1'000},
    };
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.what);
        ZonedWindow w(Wall(2024, 6, 1, 12, 0), testing::Berlin2024());
        if (c.setTime) {
            w.PickMoment(Local(Wall(2024, 6, 1, 14, 0)));
        } else {
            w.SetDelay("2", "0", "0");
        }
        w.Activate();
        w.run.time.Advance(c.armedFor);
        EXPECT_EQ(w.Requests(), 0u);
        w.run.time.JumpWallClock(c.jump);
        // The display tick reads the clock each second: the change shows
        // with the next one.
        w.run.time.Advance(kSecond);
        EXPECT_EQ(w.TimeLeftText(), c.shownAfter);
        w.ExpectFiresIn(c.firesAfterTick);
    }
}

TEST(WallClock, ANewZoneMovesTheActionToTheChosenTimeThere) {
    // Armed in Berlin for 14:00 the next day, then the computer is set to
    // the zone of Lord Howe Island.
    ZonedWindow w(Wall(2024, 6, 1, 12, 0), testing::Berlin2024());
    w.PickMoment(Local(Wall(2024, 6, 2, 14, 0)));
    w.Activate();
    // Berlin is at +2 in June, Lord Howe at +10:30: 14:00 on 2 June there
    // comes 8.5 hours sooner.
    w.run.time.SetZone(testing::LordHowe2024());
    w.run.time.Advance(kSecond);
    const std::int64_t berlinLeft = testing::UtcInstant(2024, 6, 2, 12) - w.run.time.UtcNow();
    w.ExpectFiresIn(berlinLeft - 8 * kHour - 30 * kMinute);
}

struct SleepCase {
    const char* what;
    TimerClock clock;
    bool setTime;               // 14:00, or a delay of an hour, armed at 13:00
    std::int64_t firesAfterWaking;
};

TEST(WallClock, SleepCountsAsWaiting) {
    // Forty minutes asleep, from 13:00 to 13:40. A clock that stops in
    // sleep leaves a delay forty minutes late; the wall clock still saves a
    // chosen time, but only at the next display tick.
    const SleepCase cases[] = {
        {"delay, sleep counted", TimerClock::CountsSleep, false, 20 * kMinute},
        {"delay, clock stops in sleep", TimerClock::StopsInSleep, false, 60 * kMinute},
        {"set time, sleep counted", TimerClock::CountsSleep, true, 20 * kMinute},
    };
    for (const SleepCase& c : cases) {
        SCOPED_TRACE(c.what);
        ZonedWindow w(Wall(2024, 6, 1, 13, 0), testing::Berlin2024(), c.clock);
        if (c.setTime) {
            w.PickMoment(Local(Wall(2024, 6, 1, 14, 0)));
        } else {
            w.SetDelay("1", "0", "0");
        }
        w.Activate();
        w.run.time.Sleep(40 * kMinute);
        EXPECT_EQ(w.Requests(), 0u);
        w.ExpectFiresIn(c.firesAfterWaking);
    }
}

TEST(WallClock, AMomentPassedInSleepGivesALastMinuteOnWaking) {
    // The computer must not go off as its lid opens: the countdown runs a
    // minute from the moment the program sees it is due.
    for (const bool setTime : {true, false}) {
        for (const TimerClock clock : {TimerClock::CountsSleep, TimerClock::StopsInSleep}) {
            SCOPED_TRACE(std::string(setTime ? "set time, " : "delay, ") +
                         (clock == TimerClock::CountsSleep ? "sleep counted" : "clock stops in sleep"));
            if (!setTime && clock == TimerClock::StopsInSleep) continue; // such a delay never passes in sleep
            ZonedWindow w(Wall(2024, 6, 1, 13, 0), testing::Berlin2024(), clock);
            if (setTime) {
                w.PickMoment(Local(Wall(2024, 6, 1, 13, 30)));
            } else {
                w.SetDelay("0", "30", "0");
            }
            w.Activate();
            w.run.time.Sleep(2 * kHour);
            // Only the display tick's look at the wall clock catches it on a
            // clock that stopped.
            if (clock == TimerClock::StopsInSleep) w.run.time.Advance(kSecond);
            EXPECT_EQ(w.Requests(), 0u) << "acted as the computer woke";
            EXPECT_TRUE(w.form().CountdownWindow.Visible());
            EXPECT_EQ(w.form().CountdownLabel.Caption(), "The computer will shut down in 0:1:0.");
            w.ExpectFiresIn(kMinute);
        }
    }
}

TEST(WallClock, TheTimeLeftIsReadNotCounted) {
    // A stall and a sleep drop display ticks; the time left shown after
    // them is what is really left.
    ZonedWindow w(Wall(2024, 6, 1, 13, 0), testing::Berlin2024());
    w.SetDelay("0", "10", "0");
    w.Activate();
    w.run.time.Advance(2 * kSecond);
    EXPECT_EQ(w.TimeLeftText(), "0:9:58");
    w.run.time.Stall(5'500);
    EXPECT_EQ(w.TimeLeftText(), "0:9:53");
    EXPECT_EQ(w.form().Label25.Caption(), "7");
    w.run.time.Sleep(3 * kMinute);
    EXPECT_EQ(w.TimeLeftText(), "0:6:53");
    w.ExpectFiresIn(6 * kMinute + 52 * kSecond + 500);
}

TEST(WallClock, ActivatingSetTimeAlwaysStartsANewPeriod) {
    // A delay of an hour at 08:00, then at 08:30 a chosen 09:30: the same
    // interval, measured from 08:30.
    ZonedWindow w(Wall(2024, 6, 1, 8, 0), testing::Berlin2024());
    w.SetDelay("1", "0", "0");
    w.Activate();
    w.run.time.Advance(30 * kMinute);
    ASSERT_EQ(w.form().Label25.Caption(), "1800");
    w.PickMoment(Local(Wall(2024, 6, 1, 9, 30)));
    w.Activate();
    EXPECT_EQ(w.form().Timer1.GetInterval(), Interval{kHour});
    // At once, before a display tick looks at the wall clock again.
    EXPECT_EQ(w.form().Timer1.Elapsed(), 0u);
    EXPECT_EQ(w.form().Label25.Caption(), "0") << "the seconds passed start over";
    w.run.time.Advance(kSecond);
    EXPECT_EQ(w.TimeLeftText(), "0:59:59");
    w.ExpectFiresIn(kHour - kSecond);
}

TEST(WallClock, EveryCloseDisarmsAndASecondCloseDoesNothing) {
    ZonedWindow w(Wall(2024, 6, 1, 8, 0), testing::Berlin2024());
    w.PickMoment(Local(Wall(2024, 6, 1, 8, 0) + 5 * kSecond));
    w.Activate();
    // The close box, Alt+F4 and the end of the session all come here.
    w.form().Close();
    w.form().Close();
    EXPECT_EQ(w.run.host.closes, 1);
    EXPECT_EQ(w.run.time.RunningTimers(), 0u);
    w.run.time.Advance(kMinute);
    EXPECT_EQ(w.Requests(), 0u);
}

} // namespace
} // namespace vesperon
