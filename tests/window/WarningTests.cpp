// The warnings before the action, in virtual time: the notices and the last
// countdown each period gets, the two answers from the countdown and from
// a notice, and the action still exactly at its moment.
#include "User.h"
#include "Zones.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vesperon {
namespace {

using testing::FormFixture;
using testing::User;
using testing::kHour;
using testing::kMinute;
using testing::kSecond;
using testing::VirtualTime;

// 1 June 2024 at h:m:s.ms UTC.
Moment OnTheDay(int h, int m, int s = 0, int ms = 0) {
    return MomentOfLocalWallMs(testing::UtcInstant(2024, 6, 1, h, m) + s * kSecond + ms);
}

// A window whose warnings are recorded with the real time left when each
// came.
struct WarnedWindow : User {
    // Three quarters of a second past 13:00: past the half, so a second
    // rounded where it should be cut shows.
    WarnedWindow() : User{run}, run(OnTheDay(13, 0, 0, 750)) {
        run.notices.whenShown = [this] { noticeLeft.push_back(RealLeft()); };
        form().CountdownWindow.SetChangedObserver([this] {
            if (form().CountdownWindow.Visible()) countdownLeft.push_back(RealLeft());
        });
    }

    void ArmDelay(std::int64_t ms) {
        deadline = run.time.UtcNow() + ms;
        const auto field = [](std::int64_t part) { return std::to_string(part); };
        SetDelay(field(ms / kHour).c_str(), field(ms % kHour / kMinute).c_str(), field(ms % kMinute / kSecond).c_str());
        Activate();
    }
    std::int64_t RealLeft() { return deadline - run.time.UtcNow(); }
    // Runs to the deadline, checking that nothing comes a millisecond before.
    void ExpectActionAtDeadline() { ExpectFiresIn(RealLeft()); }

    FormFixture run;
    Instant deadline = 0;
    std::vector<std::int64_t> noticeLeft;
    std::vector<std::int64_t> countdownLeft;
};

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

// How the user answers: a countdown button, the countdown's close box, or
// a notice's action (which the front end reports as that button's click).
enum class Answer { CancelButton, CloseBox, CancelNotice, PostponeButton, PostponeNotice };

void Give(WarnedWindow& w, Answer answer) {
    TForm2& form = w.form();
    switch (answer) {
    case Answer::CancelButton: form.Input(form.CancelButton, user::Click{}); break;
    case Answer::CloseBox: form.Input(form.CountdownWindow, user::CloseBox{}); break;
    case Answer::CancelNotice: form.Input(*form.NoticeAnswers()[0], user::Click{}); break;
    case Answer::PostponeButton: form.Input(form.PostponeButton, user::Click{}); break;
    case Answer::PostponeNotice: form.Input(*form.NoticeAnswers()[1], user::Click{}); break;
    }
}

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
    WarnedWindow w;
    // 1193:02:47, the longest delay the fields take: 10 minutes more would
    // pass what the timer can hold.
    w.ArmDelay(1193 * kHour + 2 * kMinute + 47 * kSecond);
    w.run.time.Advance(5 * kSecond);
    const Interval interval = w.form().Timer1.GetInterval();
    const std::string left = w.TimeLeftText();
    Give(w, Answer::PostponeNotice);
    ASSERT_EQ(w.run.dialogs.messages.size(), 1u);
    EXPECT_EQ(w.run.dialogs.messages[0], kPostponeTooFar);
    EXPECT_EQ(w.form().Timer1.GetInterval(), interval);
    EXPECT_EQ(w.TimeLeftText(), left);
    EXPECT_EQ(w.run.notices.withdrawals, 0);
    EXPECT_EQ(w.form().Timer1.Elapsed(), 5'000u) << "the running period goes on";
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

TEST(Warnings, AClockChangeKeepsTheWarningsGivenAndGivesTheOnesItSkips) {
    // 14:00 chosen at 13:00.
    struct Case {
        const char* what;
        std::int64_t at;      // the time left when the clock is set
        std::int64_t jump;
        std::vector<bool> critical; // the notices, in order, up to the action
    };
    const Case cases[] = {
        {"back an hour after the first notice", 9 * kMinute, -kHour, {false, true}},
        {"forward into the last minute", 15 * kMinute, 14 * kMinute + 30 * kSecond, {true}},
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
        w.run.time.Advance(w.RealLeft() - 1);
        EXPECT_EQ(w.Requests(), 0u);
        w.run.time.Advance(1);
        EXPECT_EQ(w.Requests(), 1u);
        ASSERT_EQ(w.run.notices.shown.size(), c.critical.size());
        for (std::size_t i = 0; i < c.critical.size(); ++i) EXPECT_EQ(w.run.notices.shown[i].critical, c.critical[i]);
        EXPECT_EQ(w.countdownLeft.size(), 1u);
    }
}

TEST(Warnings, TheCountdownStartsOverWhenItWasNotWatched) {
    // Asleep or held up during the countdown, the user saw none of its
    // end: a whole minute from waking.
    struct Case {
        const char* what;
        bool sleep;
    };
    for (const Case c : {Case{"asleep", true}, Case{"held up", false}}) {
        SCOPED_TRACE(c.what);
        WarnedWindow w;
        w.ArmDelay(5 * kMinute);
        w.run.time.Advance(w.RealLeft() - 30 * kSecond);
        ASSERT_TRUE(w.form().CountdownWindow.Visible());
        if (c.sleep) {
            w.run.time.Sleep(kHour);
        } else {
            w.run.time.Stall(kHour);
        }
        EXPECT_EQ(w.Requests(), 0u);
        EXPECT_TRUE(w.form().CountdownWindow.Visible());
        EXPECT_EQ(w.form().CountdownLabel.Caption(), "The computer will shut down in 0:1:0.");
        w.deadline = w.run.time.UtcNow() + kMinute;
        w.ExpectActionAtDeadline();
    }
}

} // namespace
} // namespace vesperon
