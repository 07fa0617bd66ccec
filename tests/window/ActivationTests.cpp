// Activate: what a delay arms, what is refused, what activating again does
// to the running period, and a timer the system cannot give (a chosen time
// is armed in SetTimeTests.cpp).
#include "Window.h"
#include "WindowState.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesperon {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing::At;
using testing::ChangesBetween;
using testing::FormFixture;
using testing::kDay;
using testing::kMinute;
using testing::kSecond;
using testing::User;
using testing::WhatTheWindowShows;
using testing::Window;

// Nothing that says an action is coming may show when none is armed.
void ExpectNothingAnnounced(FormFixture& run) {
    EXPECT_FALSE(run.form->CountdownWindow.Visible());
    EXPECT_TRUE(run.notices.shown.empty());
    EXPECT_EQ(run.notices.withdrawals, 0);
    EXPECT_EQ(run.form->TrayIcon1.Hint(), "Vesperon");
    EXPECT_TRUE(run.power.requests.empty());
    EXPECT_EQ(run.host.closes, 0);
}

TEST_F(Window, ActivateBeforeATriggerChangesNothing) {
    // Activate does nothing at all while neither Set Time nor Set Delay is
    // chosen, whatever else the user did first.
    struct Case {
        const char* what;
        void (*before)(TForm2&);
    };
    const Case cases[] = {
        {"as the window starts", [](TForm2&) {}},
        {"restart chosen and a delay typed",
         [](TForm2& f) {
             f.Input(f.RadioButton2, user::Check{});
             f.Input(f.Edit3, user::EditText{"5"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture run(fx.time.LocalNow());
        User user{run};
        TForm2& f = user.form();
        c.before(f);
        const std::vector<std::string> shown = WhatTheWindowShows(f);
        const std::string countdown = f.CountdownLabel.Caption();

        user.Activate();
        EXPECT_THAT(ChangesBetween(shown, WhatTheWindowShows(f)), IsEmpty());
        EXPECT_EQ(f.CountdownLabel.Caption(), countdown);
        ExpectNothingAnnounced(run);

        run.time.Advance(10 * kSecond);
        EXPECT_FALSE(f.Timer1.Enabled());
        EXPECT_EQ(user.Status(), "Not Active");
        EXPECT_EQ(user.TimeLeftText(), "Not Selected");
        EXPECT_TRUE(run.dialogs.errors.empty());

        run.time.Advance(kMinute);
        EXPECT_THAT(ChangesBetween(shown, WhatTheWindowShows(f)), IsEmpty()) << "a minute on";
        ExpectNothingAnnounced(run);
        EXPECT_TRUE(run.dialogs.messages.empty());
        EXPECT_TRUE(run.host.shown);
    }
}

TEST_F(Window, ARefusedActivationShowsNothing) {
    using Changes = ::testing::Matcher<std::vector<std::string>>;
    struct Case {
        const char* what;
        void (*before)(User&);
        const char* report;
        Changes changes;
    };
    const Case cases[] = {
        {"a field that is no number", [](User& u) { u.SetDelay("x", "0", "30"); }, "'x' is not a valid integer value.",
         IsEmpty()},
        {"no timer to be had",
         [](User& u) {
             u.SetDelay("0", "0", "30");
             u.fx.time.RefuseStarts(1);
         },
         "Not enough timers available.", IsEmpty()},
        // Activate first puts the chosen date into the time picker, before
        // it knows whether the moment can be armed.
        {"a moment passed", [](User& u) { u.PickMoment(At(kDay + 100, 11, 59, 0)); },
         "The chosen date and time has already passed.", ElementsAre(StartsWith("DateTimePicker1 "))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture run(fx.time.LocalNow());
        User user{run};
        TForm2& f = user.form();
        c.before(user);
        const std::vector<std::string> shown = WhatTheWindowShows(f);

        user.Activate();
        ASSERT_EQ(run.dialogs.errors.size(), 1u);
        EXPECT_EQ(run.dialogs.errors[0], c.report);
        EXPECT_THAT(ChangesBetween(shown, WhatTheWindowShows(f)), c.changes);
        ExpectNothingAnnounced(run);

        run.time.Advance(kMinute);
        EXPECT_THAT(ChangesBetween(shown, WhatTheWindowShows(f)), c.changes) << "a minute on";
        ExpectNothingAnnounced(run);
    }
}

// ---- Set Delay --------------------------------------------------------------

struct DelayCase {
    const char *h, *m, *s;
    Interval interval;
    const char* firstDisplay;
};

TEST_F(Window, SetDelayArmsTheExactIntervalAndFiresOnceWhenItEnds) {
    const DelayCase cases[] = {
        {"1", "30", "0", 5'400'000, "1:29:59"},
        {"0", "0", "2", 2'000, "0:0:1"},
        {"1", "-5", "0", 3'300'000, "0:54:59"},
        {"  0", "+1", "$A", 70'000, "0:1:9"},
        {"0", "0x2", "-60", 60'000, "0:0:59"},
        {"1193", "2", "47", 4'294'967'000, "1193:2:46"},
    };
    for (const auto& c : cases) {
        FormFixture run(At(kDay, 8, 0, 0, 400));
        User user{run};
        TForm2& f = user.form();
        user.SetDelay(c.h, c.m, c.s);
        user.Activate();
        ASSERT_TRUE(run.dialogs.errors.empty()) << run.dialogs.errors[0];
        SCOPED_TRACE(std::string(c.h) + ":" + c.m + ":" + c.s);

        EXPECT_EQ(f.Timer1.GetInterval(), c.interval);
        EXPECT_EQ(f.Label20.Caption(), "Countdown Active");
        run.time.Advance(kSecond); // the first display comes one whole second in
        EXPECT_EQ(f.Label23.Caption(), c.firstDisplay);

        run.time.Advance(static_cast<std::int64_t>(c.interval) - kSecond - 1);
        EXPECT_TRUE(run.power.requests.empty()) << "fired early";
        run.time.Advance(1);
        ASSERT_EQ(run.power.requests.size(), 1u) << "not fired on time";
        EXPECT_EQ(run.power.requests[0].value, 0x0Cu) << "EWX_POWEROFF | EWX_FORCE";
        EXPECT_EQ(run.host.closes, 1);
        run.time.Advance(static_cast<std::int64_t>(c.interval) * 2);
        EXPECT_EQ(run.power.requests.size(), 1u);
        EXPECT_EQ(run.time.RunningTimers(), 0u);
    }
}

struct RefusedDelay {
    const char *h, *m, *s;
    const char* report;
};

TEST_F(Window, RefusedFieldsReportAndArmNothing) {
    const RefusedDelay cases[] = {
        {"", "0", "0", "'' is not a valid integer value."},
        {"1", "ten", "0", "'ten' is not a valid integer value."},
        {"1", "0", "5 ", "'5 ' is not a valid integer value."},
        {"2147483648", "0", "0", "'2147483648' is not a valid integer value."},
        {"0", "0", "0", "The delay must be at least one second."},
        {"0", "0", "-1", "The delay must be at least one second."},
        {"1194", "0", "0", "The delay must not be longer than 1193 hours, 2 minutes and 47 seconds."},
        {"1193", "2", "48", "The delay must not be longer than 1193 hours, 2 minutes and 47 seconds."},
    };
    for (const auto& c : cases) {
        FormFixture run(At(kDay, 8, 0, 0));
        User user{run};
        TForm2& f = user.form();
        user.SetDelay(c.h, c.m, c.s);
        user.Activate();
        SCOPED_TRACE(std::string(c.h) + ":" + c.m + ":" + c.s);

        EXPECT_EQ(run.dialogs.errors, std::vector<std::string>{c.report});
        EXPECT_FALSE(f.Timer1.Enabled());
        EXPECT_EQ(f.Timer1.GetInterval(), 1'000u);
        EXPECT_EQ(f.Label20.Caption(), "Not Active");
        run.time.Advance(5 * kSecond);
        EXPECT_EQ(f.Label23.Caption(), "Not Selected");
        EXPECT_TRUE(run.power.requests.empty());
    }
}

TEST_F(Window, ARefusedReactivationLeavesTheArmedCountdownRunning) {
    SetDelay("0", "1", "0");
    Activate();
    fx.time.Advance(10 * kSecond);
    form().Edit1.SetTextByUser("x");
    Activate();
    EXPECT_EQ(fx.dialogs.errors, std::vector<std::string>{"'x' is not a valid integer value."});
    EXPECT_EQ(form().Timer1.GetInterval(), 60'000u);
    EXPECT_EQ(Status(), "Countdown Active");
    ExpectFiresIn(50 * kSecond);
}

// ---- Re-activation ------------------------------------------------------------

TEST_F(Window, ReactivatingWithANewDelayRestartsPeriodAndTimeLeft) {
    SetDelay("0", "1", "0");
    Activate();
    fx.time.Advance(10 * kSecond);
    EXPECT_EQ(TimeLeftText(), "0:0:50");

    form().Edit2.SetTextByUser("2");
    Activate();
    EXPECT_EQ(form().Timer1.GetInterval(), 120'000u);
    fx.time.Advance(kSecond);
    EXPECT_EQ(TimeLeftText(), "0:1:59");
    fx.time.Advance(kSecond);
    EXPECT_EQ(TimeLeftText(), "0:1:58");

    // The new period runs from the second activation: 120 s after it, not
    // 60 s after the first.
    ExpectFiresIn(120 * kSecond - 2 * kSecond);
}

TEST_F(Window, ReactivatingWithTheSameDelayLeavesThePeriodAlone) {
    SetDelay("0", "1", "0");
    Activate();
    fx.time.Advance(10 * kSecond);
    Activate();
    fx.time.Advance(kSecond);
    EXPECT_EQ(TimeLeftText(), "0:0:49");
    ExpectFiresIn(49 * kSecond);
}

// ---- Timers the system cannot give ---------------------------------------------

TEST_F(Window, NoTimerAvailableLeavesEverythingAsItWas) {
    SetDelay("0", "0", "30");
    fx.time.RefuseStarts(1);
    Activate();
    EXPECT_EQ(fx.dialogs.errors, std::vector<std::string>{"Not enough timers available."});
    EXPECT_FALSE(Armed());
    EXPECT_EQ(form().Timer1.GetInterval(), 1'000u);
    EXPECT_EQ(Status(), "Not Active");
    fx.time.Advance(60 * kSecond);
    EXPECT_EQ(TimeLeftText(), "Not Selected");
    EXPECT_EQ(Requests(), 0u);

    // Once a timer can be had again, Activate works.
    Activate();
    EXPECT_EQ(Status(), "Countdown Active");
}

TEST_F(Window, NoTimerForAReactivationKeepsTheArmedPeriod) {
    SetDelay("0", "1", "0");
    Activate();
    fx.time.Advance(10 * kSecond);
    form().Edit2.SetTextByUser("5");
    fx.time.RefuseStarts(1);
    Activate();
    EXPECT_EQ(fx.dialogs.errors, std::vector<std::string>{"Not enough timers available."});
    EXPECT_EQ(form().Timer1.GetInterval(), 60'000u);
    fx.time.Advance(50 * kSecond);
    EXPECT_EQ(Requests(), 1u);
}

} // namespace
} // namespace vesperon
