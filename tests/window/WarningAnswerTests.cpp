// The user's answers to the warnings, in virtual time: Cancel and Postpone
// from the countdown and from a notice, and their limits.
#include "WarnedWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesperon {
namespace {

using testing::Answer;
using testing::Give;
using testing::OnTheDay;
using testing::WarnedWindow;
using testing::kHour;
using testing::kMinute;
using testing::kSecond;

TEST(Warnings, CancelDisarmsAndTheProgramGoesOn) {
    struct Case {
        const char* what;
        Answer answer;
        std::int64_t at; // time left when the user answers
    };
    const Case cases[] = {
        {"countdown's Cancel", Answer::CancelButton, 30 * kSecond},
        {"countdown's close box", Answer::CloseBox, 30 * kSecond},
        {"the ten-minute notice's Cancel", Answer::CancelNotice, 5 * kMinute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WarnedWindow w;
        w.run.host.shown = false; // in the tray, as it stays
        w.ArmDelay(30 * kMinute);
        w.run.time.Advance(w.RealLeft() - c.at);
        Give(w, c.answer);
        EXPECT_FALSE(w.form().Timer1.Enabled());
        EXPECT_EQ(w.Status(), "Not Active");
        EXPECT_EQ(w.TimeLeftText(), "Not Selected");
        EXPECT_EQ(w.form().TrayIcon1.Hint(), "Vesperon");
        EXPECT_FALSE(w.form().CountdownWindow.Visible());
        EXPECT_EQ(w.run.notices.withdrawals, 1);
        EXPECT_EQ(w.run.host.closes, 0);
        EXPECT_FALSE(w.run.host.shown);
        const std::size_t notices = w.run.notices.shown.size();
        w.run.time.Advance(2 * kHour);
        EXPECT_EQ(w.Requests(), 0u);
        EXPECT_EQ(w.run.notices.shown.size(), notices) << "no warning for a cancelled action";
        // Armed again, it all starts over.
        w.ArmDelay(20 * kSecond);
        EXPECT_TRUE(w.form().CountdownWindow.Visible());
        w.ExpectActionAtDeadline();
    }
}

TEST(Warnings, PostponeMovesTheMomentTenMinutesAndTheWarningsFollow) {
    struct Case {
        const char* what;
        Answer answer;
        std::int64_t at;
        bool setTime; // 13:30 chosen, or a delay of 30 minutes
        const char* shownAfter; // the time left, ten minutes more
    };
    const Case cases[] = {
        {"countdown's Postpone, a delay", Answer::PostponeButton, 30 * kSecond, false, "0:10:30"},
        {"countdown's Postpone, a chosen time", Answer::PostponeButton, 30 * kSecond, true, "0:10:30"},
        {"the one-minute notice's Postpone", Answer::PostponeNotice, 45 * kSecond, false, "0:10:45"},
        {"the ten-minute notice's Postpone", Answer::PostponeNotice, 8 * kMinute, true, "0:18:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WarnedWindow w;
        if (c.setTime) {
            w.deadline = testing::UtcInstant(2024, 6, 1, 13, 30);
            w.PickMoment(OnTheDay(13, 30, 0, 750)); // 13:30:00 chosen
            w.Activate();
        } else {
            w.ArmDelay(30 * kMinute);
        }
        w.run.time.Advance(w.RealLeft() - c.at);
        const std::size_t noticesBefore = w.run.notices.shown.size();
        Give(w, c.answer);
        w.deadline += 10 * kMinute;
        EXPECT_EQ(w.TimeLeftText(), c.shownAfter);
        EXPECT_EQ(w.form().TrayIcon1.Hint(), "Vesperon\nShutdown at 13:40");
        EXPECT_FALSE(w.form().CountdownWindow.Visible());
        EXPECT_EQ(w.run.notices.withdrawals, 1);
        EXPECT_EQ(w.Status(), c.setTime ? "Time Active" : "Countdown Active");
        w.countdownLeft.clear();
        w.ExpectActionAtDeadline();
        // The warnings come again for the new moment.
        ASSERT_EQ(w.run.notices.shown.size(), noticesBefore + 2);
        EXPECT_EQ(w.run.notices.shown.back().text,
                  "The computer will shut down at 13:40 (in 1 minute). Save your work.");
        EXPECT_EQ(w.countdownLeft.size(), 1u);
    }
}

TEST(Warnings, PostponeCanBeGivenAgainAndAgain) {
    WarnedWindow w;
    w.ArmDelay(20 * kSecond);
    for (int i = 0; i < 3; ++i) {
        w.run.time.Advance(w.RealLeft() - 10 * kSecond);
        ASSERT_TRUE(w.form().CountdownWindow.Visible());
        Give(w, Answer::PostponeButton);
        w.deadline += 10 * kMinute;
    }
    w.ExpectActionAtDeadline();
}

TEST(Warnings, APostponePastTheLongestWaitIsRefusedAndChangesNothing) {
    // 1193:02:47, the longest delay the fields take, and how long after it
    // the Postpone comes: 10 minutes more may reach the longest wait the
    // timer holds (0xFFFFFFFF ms), never pass it.
    constexpr std::int64_t kLongestFields = 1193 * kHour + 2 * kMinute + 47 * kSecond;
    constexpr std::int64_t kLongestWait = 0xFFFF'FFFF;
    constexpr std::int64_t kReachesLongest = kLongestFields + 10 * kMinute - kLongestWait;
    struct Case {
        const char* what;
        std::int64_t after;
        bool accepted;
    };
    const Case cases[] = {
        {"five seconds in", 5 * kSecond, false},
        {"a millisecond more than the longest wait", kReachesLongest - 1, false},
        {"exactly the longest wait", kReachesLongest, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WarnedWindow w;
        w.ArmDelay(kLongestFields);
        w.run.time.Advance(c.after);
        const Interval interval = w.form().Timer1.GetInterval();
        const std::string left = w.TimeLeftText();
        Give(w, Answer::PostponeNotice);
        if (c.accepted) {
            EXPECT_TRUE(w.run.dialogs.messages.empty());
            EXPECT_EQ(w.form().Timer1.GetInterval(), static_cast<Interval>(kLongestWait));
            EXPECT_EQ(w.TimeLeftText(), "1193:2:47");
            EXPECT_TRUE(w.form().Timer1.Enabled());
            continue;
        }
        ASSERT_EQ(w.run.dialogs.messages.size(), 1u);
        EXPECT_EQ(w.run.dialogs.messages[0], "The action cannot be postponed: 10 minutes more would pass the longest "
                                             "time the timer can wait (49 days).");
        EXPECT_EQ(w.form().Timer1.GetInterval(), interval);
        EXPECT_EQ(w.TimeLeftText(), left);
        EXPECT_EQ(w.run.notices.withdrawals, 0);
        EXPECT_EQ(w.form().Timer1.Elapsed(), static_cast<std::uint64_t>(c.after)) << "the running period goes on";
    }
}

TEST(Warnings, AnAnswerAfterTheActionWasCancelledDoesNothing) {
    WarnedWindow w;
    w.ArmDelay(20 * kMinute);
    Give(w, Answer::CancelButton);
    Give(w, Answer::PostponeNotice);
    Give(w, Answer::CancelNotice);
    EXPECT_FALSE(w.form().Timer1.Enabled());
    EXPECT_EQ(w.TimeLeftText(), "Not Selected");
    EXPECT_TRUE(w.run.dialogs.messages.empty());
}

TEST(Warnings, ALongerPeriodArmedDuringTheCountdownClosesIt) {
    WarnedWindow w;
    w.ArmDelay(30 * kSecond);
    ASSERT_TRUE(w.form().CountdownWindow.Visible());
    w.run.time.Advance(10 * kSecond);
    w.ArmDelay(5 * kMinute);
    EXPECT_FALSE(w.form().CountdownWindow.Visible());
    w.ExpectActionAtDeadline();
    EXPECT_EQ(w.run.notices.shown.size(), 1u);
}

} // namespace
} // namespace vesperon
