// The action when its moment comes: the one request to the system, what
// the user is told when it is refused, and the window closing after it or
// instead of it.
#include "Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesperon {
namespace {

using testing::kSecond;
using testing::Window;

TEST_F(Window, RestartAsksForARebootNeverAPowerOff) {
    form().Input(form().RadioButton2, user::Check{});
    EXPECT_FALSE(form().RadioButton1.Checked());
    SetDelay("0", "0", "3");
    Activate();
    fx.time.Advance(3 * kSecond);
    EXPECT_EQ(fx.power.requests, std::vector<ExitFlags>{kRestartFlags});
    EXPECT_EQ(fx.host.closes, 1);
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
