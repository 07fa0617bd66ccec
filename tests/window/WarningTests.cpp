// The warnings before the action, in virtual time: the notices and the last
// countdown each period gets, their words, and what a change of the clock
// or a computer that was not running does to them.
#include "WarnedWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesperon {
namespace {

using testing::OnTheDay;
using testing::WarnedWindow;
using testing::kHour;
using testing::kMinute;
using testing::kSecond;

struct PeriodCase {
    const char* what;
    std::int64_t period;
    std::vector<std::int64_t> notices;  // the marks the notices come at, in order
    std::vector<bool> critical;
    std::int64_t countdownFrom;         // the mark the countdown opens at
};

TEST(Warnings, EachPeriodGetsItsNoticesAndCountdownOnceAndOnTime) {
    const PeriodCase cases[] = {
        {"30 seconds", 30 * kSecond, {}, {}, 30 * kSecond},
        {"5 minutes", 5 * kMinute, {kMinute}, {true}, kMinute},
        // A mark exactly at the start of the period is not after it: no
        // notice for it.
        {"exactly 1 minute", kMinute, {}, {}, kMinute},
        {"exactly 10 minutes", 10 * kMinute, {kMinute}, {true}, kMinute},
        {"10 minutes and a second", 10 * kMinute + kSecond, {10 * kMinute, kMinute}, {false, true}, kMinute},
        {"30 minutes", 30 * kMinute, {10 * kMinute, kMinute}, {false, true}, kMinute},
        {"2 hours", 2 * kHour, {10 * kMinute, kMinute}, {false, true}, kMinute},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.what);
        WarnedWindow w;
        // The display ticks out of step with the period, as it does for a user.
        w.run.time.Advance(300);
        w.ArmDelay(c.period);
        w.ExpectActionAtDeadline();

        ASSERT_EQ(w.noticeLeft.size(), c.notices.size());
        ASSERT_EQ(w.run.notices.shown.size(), c.notices.size());
        ASSERT_EQ(c.critical.size(), c.notices.size());
        for (std::size_t i = 0; i < c.notices.size(); ++i) {
            // A notice comes within the display's second after its mark.
            EXPECT_LE(w.noticeLeft[i], c.notices[i]);
            EXPECT_GT(w.noticeLeft[i], c.notices[i] - kSecond);
            EXPECT_EQ(w.run.notices.shown[i].critical, c.critical[i]);
        }
        ASSERT_EQ(w.countdownLeft.size(), 1u) << "the countdown opens once";
        EXPECT_LE(w.countdownLeft[0], c.countdownFrom);
        EXPECT_GT(w.countdownLeft[0], c.countdownFrom - kSecond);
        EXPECT_FALSE(w.form().CountdownWindow.Visible()) << "gone with the action";
    }
}

TEST(Warnings, TheyNameTheActionAndItsMomentAndTheCountdownCounts) {
    WarnedWindow w;
    w.form().Input(w.form().RadioButton2, user::Check{});
    w.ArmDelay(2 * kHour);
    w.run.time.Advance(2 * kHour - 10 * kMinute);
    ASSERT_EQ(w.run.notices.shown.size(), 1u);
    EXPECT_EQ(w.run.notices.shown[0].text, "The computer will restart at 15:00 (in 10 minutes). Save your work.");
    w.run.time.Advance(9 * kMinute);
    ASSERT_EQ(w.run.notices.shown.size(), 2u);
    EXPECT_EQ(w.run.notices.shown[1].text, "The computer will restart at 15:00 (in 1 minute). Save your work.");
    EXPECT_EQ(w.form().CountdownLabel.Caption(), "The computer will restart in 0:1:0.");
    w.run.time.Advance(kSecond);
    EXPECT_EQ(w.form().CountdownLabel.Caption(), "The computer will restart in 0:0:59.");
    w.form().Input(w.form().RadioButton1, user::Check{});
    w.run.time.Advance(kSecond);
    EXPECT_EQ(w.form().CountdownLabel.Caption(), "The computer will shut down in 0:0:58.");
    EXPECT_EQ(w.run.notices.withdrawals, 0) << "the last notice stays until the action";
    w.ExpectActionAtDeadline();
    ASSERT_EQ(w.Requests(), 1u);
    EXPECT_EQ(w.run.power.requests[0].value, 0x0Cu) << "shut down, as chosen last";
}

TEST(Warnings, NoticesOfferTheCountdownsTwoAnswers) {
    WarnedWindow w;
    const auto answers = w.form().NoticeAnswers();
    EXPECT_EQ(answers[0], &w.form().CancelButton);
    EXPECT_EQ(answers[1], &w.form().PostponeButton);
    EXPECT_EQ(answers[0]->Caption(), "Cancel");
    EXPECT_EQ(answers[1]->Caption(), "Postpone 10 minutes");
    // A notice's action key is its button's name.
    EXPECT_EQ(w.form().NoticeAnswer("CancelButton"), &w.form().CancelButton);
    EXPECT_EQ(w.form().NoticeAnswer("PostponeButton"), &w.form().PostponeButton);
    EXPECT_EQ(w.form().NoticeAnswer("Button1"), nullptr) << "only the two answers";
    EXPECT_EQ(w.form().NoticeAnswer(""), nullptr);
}

TEST(Warnings, AClockChangeKeepsTheWarningsGivenAndGivesTheOnesItSkips) {
    // 14:00 chosen at 13:00.
    struct Case {
        const char* what;
        std::int64_t at;      // the time left when the clock is set
        std::int64_t jump;
        std::vector<bool> critical; // the notices, in order, up to the action
        std::size_t countdowns;     // how often the countdown opens
        std::int64_t lastOpensAt;   // the time left when it opens the last time
    };
    const Case cases[] = {
        {"back an hour after the first notice", 9 * kMinute, -kHour, {false, true}, 1, kMinute},
        {"forward into the last minute", 15 * kMinute, 14 * kMinute + 30 * kSecond, {true}, 1, 30 * kSecond},
        // The countdown closes, and comes again a minute before the new
        // moment.
        {"back an hour during the countdown", 30 * kSecond, -kHour, {false, true}, 2, kMinute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WarnedWindow w;
        w.deadline = testing::UtcInstant(2024, 6, 1, 14);
        w.PickMoment(OnTheDay(14, 0, 0, 750)); // 14:00:00 chosen
        w.Activate();
        w.run.time.Advance(w.RealLeft() - c.at);
        // The chosen moment stays on the wall clock; its real distance changes.
        w.run.time.JumpWallClock(c.jump);
        w.run.time.Advance(kSecond);
        EXPECT_EQ(w.run.notices.withdrawals, 0) << "a notice for the same moment stays";
        EXPECT_EQ(w.form().CountdownWindow.Visible(), w.RealLeft() <= kMinute);
        w.run.time.Advance(w.RealLeft() - 1);
        EXPECT_EQ(w.Requests(), 0u);
        w.run.time.Advance(1);
        EXPECT_EQ(w.Requests(), 1u);
        ASSERT_EQ(w.run.notices.shown.size(), c.critical.size());
        for (std::size_t i = 0; i < c.critical.size(); ++i) EXPECT_EQ(w.run.notices.shown[i].critical, c.critical[i]);
        ASSERT_EQ(w.countdownLeft.size(), c.countdowns);
        EXPECT_LE(w.countdownLeft.back(), c.lastOpensAt);
        EXPECT_GT(w.countdownLeft.back(), c.lastOpensAt - kSecond);
    }
}

TEST(Warnings, TheCountdownStartsOverWhenItWasNotWatched) {
    // Asleep or held up during the countdown, the user saw none of its
    // end: a whole minute from waking. A hold-up of up to two and a half
    // seconds since the last display still counts as watched: the action
    // comes as the program runs again.
    struct Case {
        const char* what;
        bool sleep;
        std::int64_t from; // the time left when it begins, a display tick
        std::int64_t ms;
        bool freshMinute;
    };
    const Case cases[] = {
        {"asleep", true, 30 * kSecond, kHour, true},
        {"held up", false, 30 * kSecond, kHour, true},
        {"held up 2.5 s over the moment", false, kSecond, 2'500, false},
        {"held up 2.501 s over the moment", false, kSecond, 2'501, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WarnedWindow w;
        w.ArmDelay(5 * kMinute);
        w.run.time.Advance(w.RealLeft() - c.from);
        ASSERT_TRUE(w.form().CountdownWindow.Visible());
        if (c.sleep) {
            w.run.time.Sleep(c.ms);
        } else {
            w.run.time.Stall(c.ms);
        }
        if (!c.freshMinute) {
            EXPECT_EQ(w.Requests(), 1u) << "acted as soon as it ran again";
            continue;
        }
        EXPECT_EQ(w.Requests(), 0u);
        EXPECT_TRUE(w.form().CountdownWindow.Visible());
        // (Held up just past the boundary, the display is due before the
        // new minute starts and its first reading is a second short.)
        if (c.ms >= kMinute) {
            EXPECT_EQ(w.form().CountdownLabel.Caption(), "The computer will shut down in 0:1:0.");
        }
        w.deadline = w.run.time.UtcNow() + kMinute;
        w.ExpectActionAtDeadline();
    }
}

} // namespace
} // namespace vesperon
