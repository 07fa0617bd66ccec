// The action when its moment comes: the one request to the system, what
// the user is told when it is refused, and the window closing after it or
// instead of it.
#include "Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesperon {
namespace {

using testing::FormFixture;
using testing::kMinute;
using testing::kSecond;
using testing::User;
using testing::Window;

// The request carries the flags the system must receive, written here as
// the numbers themselves: ExitWindowsEx's EWX_POWEROFF | EWX_FORCE (0x0C)
// and EWX_REBOOT | EWX_FORCE (0x06), which the Linux binding maps to
// logind's PowerOff and Reboot.
TEST_F(Window, EachActionAsksTheSystemForItsOwnExit) {
    struct Case {
        const char* what;
        std::vector<TRadioButton TForm2::*> checked; // in the order the user checks them
        std::uint32_t flags;
    };
    const Case cases[] = {
        {"restart", {&TForm2::RadioButton2}, 0x06},
        {"shut down, chosen again after restart", {&TForm2::RadioButton2, &TForm2::RadioButton1}, 0x0C},
        {"shut down, as the window starts", {}, 0x0C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture run(fx.time.LocalNow());
        User user{run};
        TForm2& f = user.form();
        for (TRadioButton TForm2::*button : c.checked) {
            f.Input(f.*button, user::Check{});
            TRadioButton& other = button == &TForm2::RadioButton1 ? f.RadioButton2 : f.RadioButton1;
            EXPECT_FALSE(other.Checked());
        }
        user.SetDelay("0", "0", "3");
        user.Activate();
        run.time.Advance(3 * kSecond);
        ASSERT_EQ(run.power.requests.size(), 1u);
        EXPECT_EQ(run.power.requests[0].value, c.flags);
        EXPECT_EQ(run.host.closes, 1);
    }
}

// At the deadline the request is made first: hiding a window, changing
// the tray's hint, taking back a notice or closing the main window may
// each wait on the window system, the shell or a notification server, and
// the action must not wait on them.
TEST_F(Window, TheRequestComesBeforeAnythingThatCanWait) {
    struct Case {
        const char* what;
        std::int64_t offTick; // Activate this long after a display tick
        ExitOutcome outcome;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"on a display tick", 0, {true, {}}, {}},
        {"between display ticks", 300, {true, {}}, {}},
        {"refused", 300, {false, "The system refused to power off: Access denied"},
         {"The system refused to power off: Access denied."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture run(fx.time.LocalNow());
        User user{run};
        TForm2& f = user.form();
        run.power.outcome = c.outcome;
        run.time.Advance(c.offTick);
        user.SetDelay("0", "5", "0");
        user.Activate();
        run.time.Advance(5 * kMinute - kSecond);
        ASSERT_TRUE(f.CountdownWindow.Visible());
        ASSERT_EQ(run.notices.shown.size(), 1u) << "the one-minute notice";

        struct Seen {
            bool timer1Enabled;
            bool countdownShown;
            std::string countdown;
            std::string hint;
            int withdrawals;
            bool hostShown;
            int closes;
        };
        std::optional<Seen> seen;
        run.power.during = [&] {
            seen = Seen{f.Timer1.Enabled(), f.CountdownWindow.Visible(), f.CountdownLabel.Caption(), f.TrayIcon1.Hint(),
                        run.notices.withdrawals, run.host.shown, run.host.closes};
        };
        int closesWhileReportOpen = -1;
        run.dialogs.whileOpen = [&] { closesWhileReportOpen = run.host.closes; };

        user.ExpectFiresIn(kSecond);
        ASSERT_TRUE(seen.has_value());
        EXPECT_FALSE(seen->timer1Enabled) << "Timer1 could fire a second request";
        EXPECT_TRUE(seen->countdownShown);
        EXPECT_EQ(seen->countdown, "The computer will shut down in 0:0:1.");
        EXPECT_EQ(seen->hint, "Vesperon\nShutdown at 12:05");
        EXPECT_EQ(seen->withdrawals, 0);
        EXPECT_TRUE(seen->hostShown);
        EXPECT_EQ(seen->closes, 0);

        EXPECT_EQ(run.dialogs.errors, c.reports);
        if (!c.reports.empty()) {
            EXPECT_EQ(closesWhileReportOpen, 0) << "the window closes once the refusal is read";
        }
        EXPECT_FALSE(f.CountdownWindow.Visible());
        EXPECT_EQ(f.TrayIcon1.Hint(), "Vesperon");
        EXPECT_EQ(run.host.closes, 1);
        run.time.Advance(kMinute);
        EXPECT_EQ(user.Requests(), 1u);
    }
}

TEST_F(Window, ClosingWhileArmedMakesNoRequest) {
    SetDelay("0", "0", "5");
    Activate();
    fx.time.Advance(2 * kSecond);
    form().Input(form().Button2, user::Click{});
    EXPECT_EQ(fx.host.closes, 1);
    fx.time.Advance(60 * kSecond);
    EXPECT_EQ(Requests(), 0u);
    EXPECT_EQ(fx.time.RunningTimers(), 0u);
}

TEST_F(Window, ASlowRequestCannotBringASecondOne) {
    SetDelay("0", "0", "1");
    Activate();
    // The request takes ten periods of the timer before it returns.
    fx.power.during = [this, first = true]() mutable {
        if (!first) return;
        first = false;
        fx.time.Advance(10 * kSecond);
    };
    fx.time.Advance(kSecond);
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(fx.host.closes, 1);
}

TEST_F(Window, TimerFiresWhileAModalMessageIsOpen) {
    SetDelay("0", "0", "2");
    Activate();
    fx.dialogs.whileOpen = [this] { fx.time.Advance(30 * kSecond); };
    EXPECT_EQ(Type(u'a'), 0);
    EXPECT_EQ(fx.dialogs.messages, std::vector<std::string>{"Only AlphaNumerical input!"});
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(fx.host.closes, 1);
}

TEST_F(Window, ARefusedRequestIsReportedThenTheWindowCloses) {
    fx.power.outcome = {false, "The system refused to power off: Access denied"};
    int closesWhileReportOpen = -1;
    fx.dialogs.whileOpen = [this, &closesWhileReportOpen] {
        closesWhileReportOpen = fx.host.closes;
        fx.time.Advance(10 * kSecond); // the user takes a while to read it
    };
    SetDelay("0", "0", "1");
    Activate();
    fx.time.Advance(kSecond);
    EXPECT_EQ(fx.dialogs.errors, std::vector<std::string>{"The system refused to power off: Access denied."});
    EXPECT_EQ(closesWhileReportOpen, 0);
    EXPECT_EQ(fx.host.closes, 1);
    EXPECT_EQ(Requests(), 1u);
}

} // namespace
} // namespace vesperon
