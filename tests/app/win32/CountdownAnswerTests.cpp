// The last countdown's answers as the user gives them on the Windows
// front end (a click, the mouse, the close box, Escape, the keys of a
// dialog once it is in front), each reaching the model.
#include "CountdownFixture.h"
#include "TestWindow.h"

#include "Layout.h"
#include "Moments.h"
#include "VirtualTime.h"
#include "Win32Text.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <oleacc.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vesperon::win32 {
namespace {

using testing::Pump;
using testing::VirtualTimeWindow;

// The countdown's answers, each as the user gives it, reach the model.
enum class Outcome { Disarmed, Postponed };
struct Answer {
    const char* name;
    std::function<void(VirtualTimeWindow&)> give;
    Outcome outcome;
    friend void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.name; }
};

void PostClick(HWND button) {
    RECT area{};
    GetClientRect(button, &area);
    const LPARAM middle = MAKELPARAM(area.right / 2, area.bottom / 2);
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    PostMessageW(button, WM_LBUTTONUP, 0, middle);
}

// Keys as the message loop gets them, to the control with the focus.
void PostKey(HWND to, WPARAM key) {
    PostMessageW(to, WM_KEYDOWN, key, 1);
    PostMessageW(to, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001U));
}

class CountdownAnswer : public ::testing::TestWithParam<Answer> {};

TEST_P(CountdownAnswer, ReachesTheModel) {
    VirtualTimeWindow fx;
    fx.ArmDelay(L"2", L"0");
    fx.Advance(70'000); // 50 s left
    HWND countdown = fx.Countdown();
    ASSERT_TRUE(IsWindowVisible(countdown));
    ASSERT_EQ(fx.Status(), L"Countdown Active");

    GetParam().give(fx);
    Pump(fx.Main());
    EXPECT_FALSE(IsWindowVisible(countdown));
    EXPECT_TRUE(IsWindow(countdown)) << "kept for the next countdown";
    switch (GetParam().outcome) {
    case Outcome::Disarmed:
        EXPECT_FALSE(fx.Form().Timer1.Enabled());
        EXPECT_EQ(fx.Form().Label20.Caption(), "Not Active");
        EXPECT_EQ(fx.Form().Label23.Caption(), "Not Selected");
        EXPECT_EQ(fx.Status(), L"Not Active") << "and the window shows it";
        EXPECT_EQ(fx.TimeLeft(), L"Not Selected");
        break;
    case Outcome::Postponed:
        EXPECT_TRUE(fx.Form().Timer1.Enabled());
        EXPECT_EQ(fx.Form().Timer1.GetInterval(), Interval{50'000 + 600'000});
        EXPECT_EQ(fx.Status(), L"Countdown Active");
        break;
    }
    fx.Advance(60'000); // past the moment it had
    EXPECT_TRUE(fx.power.requests.empty());
    EXPECT_TRUE(fx.dialogs.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CountdownAnswer,
    ::testing::Values(
        Answer{"CancelClicked", [](VirtualTimeWindow& fx) { fx.Click(fx.CountdownControl("CancelButton")); },
               Outcome::Disarmed},
        Answer{"CancelPressedWithTheMouse", [](VirtualTimeWindow& fx) { PostClick(fx.CountdownControl("CancelButton")); },
               Outcome::Disarmed},
        Answer{"PostponeClicked", [](VirtualTimeWindow& fx) { fx.Click(fx.CountdownControl("PostponeButton")); },
               Outcome::Postponed},
        Answer{"PostponePressedWithTheMouse",
               [](VirtualTimeWindow& fx) { PostClick(fx.CountdownControl("PostponeButton")); }, Outcome::Postponed},
        Answer{"CloseBox", [](VirtualTimeWindow& fx) { PostMessageW(fx.Countdown(), WM_CLOSE, 0, 0); },
               Outcome::Disarmed},
        Answer{"Escape", [](VirtualTimeWindow& fx) { PostKey(fx.CountdownControl("CancelButton"), VK_ESCAPE); },
               Outcome::Disarmed}),
    [](const ::testing::TestParamInfo<Answer>& answer) { return std::string(answer.param.name); });

// Brought to the front by the user (Alt+Tab, the taskbar), its keys are a
// dialog's: the focus on Cancel, Tab to Postpone, Enter on the button with
// the focus.
TEST(Countdown, ItsKeysAreADialogsOnceTheUserTakesItToTheFront) {
    VirtualTimeWindow fx;
    fx.ArmDelay(L"0", L"30");
    HWND countdown = fx.Countdown();
    ASSERT_TRUE(IsWindowVisible(countdown));
    SetForegroundWindow(countdown);
    Pump(fx.Main());
    ASSERT_EQ(GetForegroundWindow(), countdown);
    EXPECT_EQ(GetFocus(), fx.CountdownControl("CancelButton"));
    PostKey(GetFocus(), VK_TAB);
    Pump(fx.Main());
    EXPECT_EQ(GetFocus(), fx.CountdownControl("PostponeButton"));
    PostKey(GetFocus(), VK_RETURN);
    Pump(fx.Main());
    EXPECT_FALSE(IsWindowVisible(countdown));
    EXPECT_TRUE(fx.Form().Timer1.Enabled());
    EXPECT_GT(fx.Form().Timer1.GetInterval(), Interval{600'000}) << "postponed";
}

} // namespace
} // namespace vesperon::win32
