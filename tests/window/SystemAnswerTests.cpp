// What the system will answer the request is asked when the user arms,
// while someone is there to read it: an action it will refuse is not
// armed, and one it will ask a password for says so in every warning and
// lets the password be asked at the moment.
#include "Commands.h"
#include "WindowState.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vesperon {
namespace {

using testing::FormFixture;
using testing::kMinute;
using testing::kSecond;
using testing::User;
using testing::WhatTheWindowShows;
using testing::Window;

const ExitAllowance kRefusedShutdown{ExitPermission::Refused,
                                     "The system does not allow you to shut down this computer"};
const ExitAllowance kRefusedRestart{ExitPermission::Refused, "Restarting is not available on this computer"};
const ExitAllowance kAsksPassword{ExitPermission::AsksPassword, {}};

// The two triggers, as the user sets them: a 15-minute delay, or 12:15.
const std::function<void(User&)> kTriggers[] = {
    [](User& u) { u.SetDelay("0", "15", "0"); },
    [](User& u) { u.PickMoment(testing::At(testing::kDay + 100, 12, 15, 0)); },
};

TEST_F(Window, AnActionTheSystemWillRefuseIsNotArmed) {
    struct Case {
        const char* what;
        bool restart;
        ExitAllowance system;
        std::uint32_t askedFlags;
        const char* report;
    };
    const Case cases[] = {
        {"shutdown, not allowed", false, kRefusedShutdown, 0x0C,
         "The system does not allow you to shut down this computer."},
        {"restart, not available", true, kRefusedRestart, 0x06, "Restarting is not available on this computer."},
    };
    for (const Case& c : cases) {
        for (const auto& trigger : kTriggers) {
            SCOPED_TRACE(c.what);
            FormFixture run(fx.time.LocalNow());
            User u{run};
            if (c.restart) u.form().Input(u.form().RadioButton2, user::Check{});
            trigger(u);
            run.power.allowance = c.system;
            const auto before = WhatTheWindowShows(u.form());

            u.Activate();
            EXPECT_EQ(run.dialogs.errors, std::vector<std::string>{c.report});
            EXPECT_EQ(WhatTheWindowShows(u.form()), before);
            EXPECT_EQ(run.power.questions, std::vector<ExitFlags>{ExitFlags{c.askedFlags}});
            EXPECT_TRUE(run.notices.shown.empty());
            EXPECT_FALSE(run.awake.Held());
            run.time.Advance(20 * kMinute);
            EXPECT_TRUE(run.power.requests.empty());
        }
    }
}

// A refusal while armed leaves the armed action as it was, as a bad value
// does.
TEST_F(Window, ARefusalWhileArmedKeepsWhatWasArmed) {
    SetDelay("0", "2", "0");
    Activate();
    fx.time.Advance(30 * kSecond);
    fx.power.allowance = kRefusedShutdown;
    form().Input(form().Edit2, user::EditText{"30"});
    Activate();
    EXPECT_EQ(fx.dialogs.errors.size(), 1u);
    EXPECT_EQ(Status(), "Countdown Active");
    ExpectFiresIn(90 * kSecond);
}

TEST_F(Window, NothingIsAskedBeforeATriggerIsChosen) {
    fx.power.allowance = kRefusedShutdown;
    Activate();
    EXPECT_TRUE(fx.power.questions.empty());
    EXPECT_TRUE(fx.dialogs.errors.empty());
}

TEST_F(Window, AnActionThatNeedsAPasswordSaysSoInEveryWarning) {
    struct Case {
        const char* what;
        ExitAllowance system;
        const char* firstNotice;
        const char* countdown;
        Authorization request;
    };
    const Case cases[] = {
        {"allowed", {},
         "The computer will shut down at 12:15 (in 10 minutes). Save your work.",
         "The computer will shut down in 0:0:59.", Authorization::AsAllowed},
        {"asks for a password", kAsksPassword,
         "The computer will shut down at 12:15 (in 10 minutes). Save your work. "
         "The system will ask for a password at that time.",
         "Shutdown in 0:0:59, once a password is given.", Authorization::MayAskUser},
    };
    for (const Case& c : cases) {
        for (const auto& trigger : kTriggers) {
            SCOPED_TRACE(c.what);
            FormFixture run(testing::At(testing::kDay + 100, 12, 0, 0));
            User u{run};
            trigger(u);
            run.power.allowance = c.system;
            u.Activate();
            run.time.Advance(5 * kMinute);
            ASSERT_EQ(run.notices.shown.size(), 1u);
            EXPECT_EQ(run.notices.shown[0].text, c.firstNotice);
            run.time.Advance(9 * kMinute + kSecond);
            ASSERT_EQ(run.notices.shown.size(), 2u);
            const std::string said = " The system will ask for a password at that time.";
            const std::string& last = run.notices.shown[1].text;
            EXPECT_EQ(last.size() > said.size() && last.compare(last.size() - said.size(), said.size(), said) == 0,
                      c.request == Authorization::MayAskUser)
                << last;
            EXPECT_EQ(u.form().CountdownLabel.Caption(), c.countdown);
            run.time.Advance(59 * kSecond);
            ASSERT_EQ(run.power.authorizations, std::vector<Authorization>{c.request});
        }
    }
}

// The answer belongs to one arming: what was said of an earlier one does
// not stay once the action is cancelled or armed again.
TEST_F(Window, EachArmingTakesTheSystemsAnswerAnew) {
    const std::function<void(User&)> between[] = {
        [](User&) {},                                                              // Activate again
        [](User& u) { u.form().Input(u.form().CancelButton, user::Click{}); },     // cancelled first
    };
    for (const auto& step : between) {
        FormFixture run(fx.time.LocalNow());
        User u{run};
        u.SetDelay("0", "0", "30");
        run.power.allowance = kAsksPassword;
        u.Activate();
        ASSERT_EQ(u.form().Carry(cli::Status{}).output,
                  "Shutdown at 2008-01-13 12:00:30 (in 0:0:30). The system will ask for a password at that time.");
        step(u);
        run.power.allowance = {};
        u.form().Input(u.form().Edit3, user::EditText{"20"});
        u.Activate();
        EXPECT_EQ(u.form().Carry(cli::Status{}).output, "Shutdown at 2008-01-13 12:00:20 (in 0:0:20)");
        run.time.Advance(20 * kSecond);
        EXPECT_EQ(run.power.authorizations, std::vector<Authorization>{Authorization::AsAllowed});
    }
}

// While the system is asked (it may wait for a password), the window is
// ending: nothing can arm it again, and a command is told so.
TEST_F(Window, NothingArmsWhileTheRequestIsUnderWay) {
    SetDelay("0", "0", "5");
    fx.power.allowance = kAsksPassword;
    Activate();
    CommandAnswer during;
    fx.power.during = [this, &during] {
        during = form().Carry(cli::Status{});
        Activate();
    };
    fx.time.Advance(5 * kSecond);
    EXPECT_EQ(during, (CommandAnswer{cli::kExitUnreachable, {}, "The program is ending"}));
    EXPECT_EQ(fx.power.questions.size(), 1u) << "Activate was carried out during the request";
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(fx.host.closes, 1);
}

} // namespace
} // namespace vesperon
