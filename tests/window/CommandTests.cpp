// A command from the command line is carried out by the window as the
// user would do it: the controls, the status, the hint and the answer then
// tell the same truth, and a refusal leaves everything as it was.
#include "CommandWords.h"
#include "Error.h"
#include "WindowState.h"
#include "Window.h"
#include "Zones.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vesperon {
namespace {

using testing::CommandOf;
using testing::FormFixture;
using testing::kMinute;
using testing::kSecond;
using testing::User;
using testing::WhatTheWindowShows;

// 13 January 2008, 12:00:00.750 UTC, as the window tests start.
struct Commanded : testing::Window {
    CommandAnswer Run(std::initializer_list<std::string_view> words) { return form().Carry(CommandOf(words)); }
    const std::vector<std::string>& Boxes() { return fx.dialogs.errors; }
};

TEST_F(Commanded, ArmsThroughTheControlsAsTheUserWould) {
    struct Case {
        std::initializer_list<std::string_view> words;
        bool restart;
        std::int32_t trigger;
        std::vector<std::string> fields; // hours, minutes, seconds; empty for a chosen time
        const char* status;
        const char* hint;
        const char* answer;
    };
    const Case cases[] = {
        {{"--in", "1h30m"}, false, 1, {"1", "30", "0"}, "Countdown Active", "Vesperon\nShutdown at 13:30",
         "Shutdown at 2008-01-13 13:30:00 (in 1:30:0)"},
        {{"--restart", "--in", "0:0:30"}, true, 1, {"0", "0", "30"}, "Countdown Active", "Vesperon\nRestart at 12:00",
         "Restart at 2008-01-13 12:00:30 (in 0:0:30)"},
        {{"--in", "90s"}, false, 1, {"0", "0", "90"}, "Countdown Active", "Vesperon\nShutdown at 12:01",
         "Shutdown at 2008-01-13 12:01:30 (in 0:1:30)"},
        // The time left counts from now, three quarters of a second past.
        {{"--at", "18:00"}, false, 0, {}, "Time Active", "Vesperon\nShutdown at 18:00",
         "Shutdown at 2008-01-13 18:00:00 (in 5:59:59)"},
        {{"--restart", "--at", "11:00:05"}, true, 0, {}, "Time Active", "Vesperon\nRestart at 11:00",
         "Restart at 2008-01-14 11:00:05 (in 23:0:4)"},
        {{"--at", "2008-01-20", "00:00"}, false, 0, {}, "Time Active", "Vesperon\nShutdown at 00:00",
         "Shutdown at 2008-01-20 00:00:00 (in 155:59:59)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(*c.words.begin()) + " " + std::string(*(c.words.end() - 1)));
        FormFixture run(testing::At(testing::kDay + 100, 12, 0, 0, 750));
        TForm2& f = *run.form;
        const CommandAnswer answer = f.Carry(CommandOf(c.words));
        EXPECT_EQ(answer, (CommandAnswer{cli::kExitDone, c.answer, {}}));
        EXPECT_EQ(f.RadioButton2.Checked(), c.restart);
        EXPECT_EQ(f.RadioButton1.Checked(), !c.restart);
        EXPECT_EQ(f.RadioGroup2.ItemIndex(), c.trigger);
        EXPECT_EQ(f.Edit1.Visible(), c.trigger == 1);
        EXPECT_EQ(f.DateTimePicker1.Visible(), c.trigger == 0);
        if (!c.fields.empty()) {
            EXPECT_EQ((std::vector<std::string>{f.Edit1.Text(), f.Edit2.Text(), f.Edit3.Text()}), c.fields);
        }
        EXPECT_EQ(f.Label20.Caption(), c.status);
        EXPECT_EQ(f.TrayIcon1.Hint(), c.hint);
        EXPECT_TRUE(run.dialogs.errors.empty());
        EXPECT_TRUE(f.Timer1.Enabled());
        // What the status line says is what the window then shows.
        EXPECT_EQ(f.Carry(cli::Status{}), answer);
    }
}

TEST_F(Commanded, TheActionComesWhenTheStatusLineSays) {
    EXPECT_EQ(Run({"--in", "0:2:0"}).code, cli::kExitDone);
    fx.time.Advance(30 * kSecond);
    EXPECT_EQ(Run({"--status"}).output, "Shutdown at 2008-01-13 12:02:00 (in 0:1:30)");
    ExpectFiresIn(90 * kSecond);
    EXPECT_EQ(fx.power.requests.front(), kShutdownFlags);
}

TEST_F(Commanded, AnArmedWindowIsArmedAgainByTheNextCommand) {
    SetDelay("0", "10", "0");
    Activate();
    EXPECT_EQ(Run({"--restart", "--at", "13:00"}).output, "Restart at 2008-01-13 13:00:00 (in 0:59:59)");
    EXPECT_EQ(Status(), "Time Active");
    ExpectFiresIn(59 * kMinute + 59 * kSecond + 250);
    EXPECT_EQ(fx.power.requests.front(), kRestartFlags);
}

TEST_F(Commanded, ARefusalLeavesEverythingAsItWasAndOpensNoBox) {
    struct Case {
        const char* what;
        std::initializer_list<std::string_view> words;
        const char* reason; // the window's own words
        ExitAllowance system{}; // what the system says of the action when asked
    };
    const Case cases[] = {
        {"an action the system will refuse", {"--restart", "--in", "0:5:0"},
         "The system does not allow you to restart this computer.",
         {ExitPermission::Refused, "The system does not allow you to restart this computer"}},
        {"a delay longer than the timer waits", {"--restart", "--in", "1193:2:48"},
         "The delay must not be longer than 1193 hours, 2 minutes and 47 seconds."},
        {"no delay at all", {"--in", "0:0:0"}, "The delay must be at least one second."},
        {"a moment that has passed", {"--restart", "--at", "2008-01-13", "11:59:59"},
         "The chosen date and time has already passed."},
        {"a moment too far ahead", {"--at", "2008-03-13", "12:00"},
         "The chosen date and time is too far ahead: it must lie at most 49 days, 17 hours, 2 minutes and 47 "
         "seconds ahead."},
        // The grammar takes years from 1; the pickers start at the year 100.
        {"a date the picker refuses", {"--at", "0099-12-31", "12:00"}, "Failed to set calendar date or time."},
        // The time is still to come today, on the date the picker kept:
        // nothing may be armed after the refusal.
        {"a date the picker refuses, a time still to come", {"--at", "0099-12-31", "13:00"},
         "Failed to set calendar date or time."},
    };
    // Refused while nothing is armed, while a delay is armed, and while a
    // chosen time is armed.
    const std::function<void(User&)> states[] = {
        [](User&) {},
        [](User& u) {
            u.SetDelay("0", "10", "0");
            u.Activate();
        },
        [](User& u) {
            u.form().Input(u.form().RadioButton2, user::Check{});
            u.PickMoment(testing::At(testing::kDay + 100, 12, 30, 0));
            u.Activate();
        },
    };
    for (const auto& state : states) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            FormFixture run(testing::At(testing::kDay + 100, 12, 0, 0, 750));
            // As the front ends' pickers: nothing before the year 100.
            for (TDateTimePicker* picker : {&run.form->DateTimePicker1, &run.form->DateTimePicker2}) {
                picker->SetAcceptor([](Moment value) { return value >= MomentOf(CivilTime{100, 1, 1, 0, 0, 0, 0}); });
            }
            User u{run};
            state(u);
            const bool armed = run.form->Timer1.Enabled();
            run.time.Advance(3 * kSecond);
            const auto before = WhatTheWindowShows(*run.form);
            const bool held = run.awake.Held();
            run.power.allowance = c.system;

            const CommandAnswer answer = run.form->Carry(CommandOf(c.words));
            EXPECT_EQ(answer, (CommandAnswer{cli::kExitRefused, {}, c.reason}));
            EXPECT_EQ(WhatTheWindowShows(*run.form), before);
            EXPECT_EQ(run.awake.Held(), held);
            EXPECT_TRUE(run.dialogs.errors.empty()) << run.dialogs.errors.front();
            // The refusal is the command's only: the user's own mistakes
            // are still shown.
            run.form->Input(run.form->Edit1, user::EditText{""});
            if (run.form->Edit1.Visible()) {
                u.Activate();
                EXPECT_EQ(run.dialogs.errors.size(), 1u);
            }
            if (armed) {
                run.time.Advance(30 * kMinute);
                EXPECT_EQ(run.power.requests.size(), 1u) << "the armed action was lost";
            }
        }
    }
}

TEST(CommandsInAZone, ATimeTheClocksSkipIsRefusedInTheWindowsWords) {
    // 31 March 2024 in Berlin, at 01:00 local: 02:30 does not come today.
    FormFixture run(testing::VirtualTime(testing::UtcInstant(2024, 3, 31, 1) - kMomentEpochUnixMs, testing::Berlin2024()));
    const auto before = WhatTheWindowShows(*run.form);
    const CommandAnswer answer = run.form->Carry(CommandOf({"--at", "02:30"}));
    EXPECT_EQ(answer.code, cli::kExitRefused);
    EXPECT_EQ(answer.error, "The chosen time does not exist on that day: the clocks go forward over it.");
    EXPECT_EQ(WhatTheWindowShows(*run.form), before);
}

TEST_F(Commanded, CancelDisarmsAsTheCountdownsCancelDoes) {
    EXPECT_EQ(Run({"--cancel"}), (CommandAnswer{cli::kExitDone, "Nothing to cancel: Not Active", {}}));
    Run({"--in", "0:0:50"});
    fx.time.Advance(20 * kSecond); // into the last minute's countdown
    ASSERT_TRUE(form().CountdownWindow.Visible());
    EXPECT_EQ(Run({"--cancel"}), (CommandAnswer{cli::kExitDone, "Cancelled: Not Active", {}}));
    EXPECT_EQ(Status(), "Not Active");
    EXPECT_EQ(TimeLeftText(), "Not Selected");
    EXPECT_FALSE(form().CountdownWindow.Visible());
    EXPECT_EQ(form().TrayIcon1.Hint(), "Vesperon");
    EXPECT_FALSE(fx.awake.Held());
    EXPECT_EQ(Run({"--status"}), (CommandAnswer{cli::kExitNothingArmed, "Not Active", {}}));
    fx.time.Advance(kMinute);
    EXPECT_EQ(Requests(), 0u);
    EXPECT_TRUE(fx.host.shown) << "the program goes on";
}

// A caller waits for the answer, not for the window: what a command leaves
// for the windows (the countdown's shown or hidden, the main one brought
// forward) is done after the answer, and the timers' own work is not held.
TEST_F(Commanded, AnswersBeforeTheWindowWorkItLeaves) {
    std::vector<std::string> events;
    form().CountdownWindow.SetChangedObserver(
        [&] { events.push_back(form().CountdownWindow.Visible() ? "countdown shown" : "countdown hidden"); });
    fx.host.Hide();
    struct Case {
        std::initializer_list<std::string_view> words;
        std::int64_t thenMs; // virtual time that passes afterwards
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {{"--in", "0:0:50"}, 0, {"answer 0", "countdown shown"}},
        {{"--show"}, 0, {"answer 0", "main window shown"}},
        {{"--status"}, 0, {"answer 0"}},
        {{"--cancel"}, 0, {"answer 0", "countdown hidden"}},
        {{"--in", "0:0:0"}, 0, {"answer 2"}},
        // Armed outside the last minute: the countdown comes with its tick.
        {{"--in", "0:1:10"}, 11 * kSecond, {"answer 0", "countdown shown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(*c.words.begin()));
        events.clear();
        const bool shownBefore = fx.host.shown;
        form().Carry(CommandOf(c.words), [&](const CommandAnswer& answer) {
            events.push_back("answer " + std::to_string(answer.code.value));
            EXPECT_EQ(fx.host.shown, shownBefore) << "the main window came before the answer";
        });
        if (fx.host.shown != shownBefore) events.push_back("main window shown");
        fx.time.Advance(c.thenMs);
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(Commanded, ShowBringsTheHiddenWindowBack) {
    fx.host.Hide();
    EXPECT_EQ(Run({"--show"}), CommandAnswer{});
    EXPECT_TRUE(fx.host.shown);
}

TEST_F(Commanded, AClosedWindowTakesNoCommand) {
    form().Close();
    EXPECT_EQ(Run({"--in", "0:1:0"}).code, cli::kExitUnreachable);
    EXPECT_FALSE(form().Timer1.Enabled());
}

// Waiting for a process is the starting command's, in its terminal: the
// words reaching the window (over the Windows channel they come as words)
// must never arm at once.
TEST_F(Commanded, AWaitForAProcessIsNeverCarriedOutByTheWindow) {
    const CommandAnswer answer = Run({"--after-exit", "4242", "--in", "0:0:30"});
    EXPECT_EQ(answer.code, cli::kExitRefused);
    EXPECT_EQ(answer.error, "--after-exit is carried out by the command itself");
    EXPECT_FALSE(form().Timer1.Enabled());
    EXPECT_EQ(form().Label20.Caption(), "Not Active");
}

} // namespace
} // namespace vesperon
