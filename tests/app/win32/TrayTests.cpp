#include "TestWindow.h"

#include "CivilTime.h"
#include "Layout.h"
#include "Moments.h"
#include "Win32Text.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace vesperon::win32 {
namespace {

using testing::Pump;
using testing::RealWindow;
using testing::RecordingShell;
using vesperon::testing::At;

// ---- The tray icon ---------------------------------------------------------

class Tray : public RealWindow {
protected:
    void Mouse(std::initializer_list<UINT> messages) {
        for (UINT message : messages) {
            SendMessageW(fx.window->TrayHandle(), TrayIcon::kCallbackMessage, TrayIcon::kIconId, message);
        }
        Pump(fx.Main());
    }
};

TEST_F(Tray, TheIconIsAddedWithItsHintAndIcon) {
    ASSERT_EQ(fx.shell.Adds(), 1U);
    const auto& add = fx.shell.calls.front();
    EXPECT_EQ(add.id, TrayIcon::kIconId);
    EXPECT_EQ(add.window, fx.window->TrayHandle());
    EXPECT_EQ(add.tip, L"Vesperon");
    EXPECT_TRUE(add.hasIcon);
    EXPECT_EQ(add.flags & NIF_GUID, 0U) << "identified by its id";
    EXPECT_EQ(add.flags & (NIF_MESSAGE | NIF_ICON | NIF_TIP), static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(add.callbackMessage, TrayIcon::kCallbackMessage);
}

// Armed, the hint names the action and its time on a second line; idle
// again, it is the name alone.
TEST_F(Tray, TheHintSaysWhatComesWhenWhileArmed) {
    fx.Click(fx.Control("RadioButton2"));
    fx.ChooseTrigger(1);
    fx.Type("Edit2", L"1");
    fx.Click(fx.Control("Button1"));
    ASSERT_FALSE(fx.shell.calls.empty());
    EXPECT_EQ(fx.shell.calls.back().message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(fx.shell.calls.back().tip, L"Vesperon\nRestart at 12:01");
    fx.Click(fx.Control("RadioButton1"));
    EXPECT_EQ(fx.shell.calls.back().tip, L"Vesperon\nShutdown at 12:01");
    fx.Form().Timer1.SetEnabled(false);
    fx.Form().Input(fx.Form().RadioButton1, user::Check{});
    EXPECT_EQ(fx.shell.calls.back().tip, L"Vesperon");
}

TEST_F(Tray, AClickHidesTheWindowAndTheNextShowsItInFront) {
    Mouse({WM_LBUTTONDOWN, WM_LBUTTONUP});
    EXPECT_FALSE(IsWindowVisible(fx.Main()));
    EXPECT_TRUE(fx.Form().Timer2.Enabled()) << "hiding stops no timer";
    Mouse({WM_LBUTTONDOWN, WM_LBUTTONUP});
    EXPECT_TRUE(IsWindowVisible(fx.Main()));
    EXPECT_EQ(GetForegroundWindow(), fx.Main());
}

TEST_F(Tray, ADoubleClickTogglesOnce) {
    Mouse({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});
    EXPECT_FALSE(IsWindowVisible(fx.Main()));
    Mouse({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});
    EXPECT_TRUE(IsWindowVisible(fx.Main()));
}

TEST_F(Tray, OtherMouseActionsDoNothing) {
    Mouse({WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEMOVE, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_LBUTTONUP, WM_CONTEXTMENU});
    EXPECT_TRUE(IsWindowVisible(fx.Main()));
    EXPECT_EQ(fx.shell.calls.size(), 1U);
}

TEST_F(Tray, TheIconReturnsWhenTheTaskbarIsCreatedAgain) {
    SendMessageW(HWND_BROADCAST, fx.window->TaskbarCreatedMessage(), 0, 0);
    Pump(fx.Main());
    EXPECT_EQ(fx.shell.Adds(), 2U);
    EXPECT_EQ(fx.shell.calls.back().tip, L"Vesperon");

    // A refusal then goes unreported, and the program goes on.
    fx.shell.refuseAdd = true;
    SendMessageW(fx.window->TrayHandle(), fx.window->TaskbarCreatedMessage(), 0, 0);
    Pump(fx.Main());
    EXPECT_EQ(fx.shell.Adds(), 3U);
    EXPECT_TRUE(fx.dialogs.errors.empty());
    EXPECT_TRUE(IsWindow(fx.Main()));
}

TEST_F(Tray, TheIconGoesWithTheWindow) {
    fx.End();
    ASSERT_FALSE(fx.shell.calls.empty());
    EXPECT_EQ(fx.shell.calls.back().message, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(fx.shell.calls.back().id, TrayIcon::kIconId);
}

// ---- An icon the shell refuses at first (a start with the session) ------------

// A notification area that refuses every icon, as before the taskbar exists.
testing::RecordingShell RefusingShell() {
    testing::RecordingShell shell;
    shell.refuseAdd = true;
    return shell;
}

// The program runs on without its icon, and the icon docks, with the hint
// of the moment, when the taskbar announces itself.
TEST(LateTray, ARefusedIconDocksWhenTheTaskbarComes) {
    constexpr TrayRetry kNoRetryInTime{60'000, 1};
    testing::WindowFixture fx(At(testing::kDay, 12, 0, 0), 96, RefusingShell(), kNoRetryInTime);
    EXPECT_EQ(fx.shell.Adds(), 1U);
    EXPECT_FALSE(fx.window->TrayDocked());
    EXPECT_TRUE(IsWindowVisible(fx.Main()));
    EXPECT_EQ(Form2, &fx.Form());
    EXPECT_TRUE(fx.dialogs.errors.empty()) << "a refusal is not reported";
    fx.ChooseTrigger(1);
    fx.Type("Edit2", L"5");
    fx.Click(fx.Control("Button1")); // armed without an icon
    EXPECT_TRUE(fx.Form().Timer1.Enabled());

    fx.shell.refuseAdd = false;
    SendMessageW(HWND_BROADCAST, fx.window->TaskbarCreatedMessage(), 0, 0);
    Pump(fx.Main());
    ASSERT_EQ(fx.shell.Adds(), 2U);
    EXPECT_TRUE(fx.window->TrayDocked());
    const auto add = std::ranges::find(fx.shell.calls, static_cast<DWORD>(NIM_ADD), &RecordingShell::Call::message);
    const auto docked = std::ranges::find(std::next(add), fx.shell.calls.end(), static_cast<DWORD>(NIM_ADD),
                                          &RecordingShell::Call::message);
    EXPECT_EQ(docked->tip, L"Vesperon\nShutdown at 12:05") << "the hint of the moment it docks";
    EXPECT_TRUE(docked->hasIcon);
    EXPECT_TRUE(fx.dialogs.errors.empty());
}

// Until the taskbar comes, the icon is offered again every interval, so
// many times; once it is taken, no more.
TEST(LateTray, TheIconIsOfferedAgainOnATimerForAWhile) {
    constexpr TrayRetry kRetry{20, 3};
    {
        SCOPED_TRACE("refused throughout");
        testing::WindowFixture fx(At(testing::kDay, 12, 0, 0), 96, RefusingShell(), kRetry);
        EXPECT_TRUE(testing::PumpUntil(fx.Main(), [&] { return fx.shell.Adds() == 4; })) << fx.shell.Adds();
        testing::PumpFor(fx.Main(), 200);
        EXPECT_EQ(fx.shell.Adds(), 4U) << "the first offer and three more";
        EXPECT_FALSE(fx.window->TrayDocked());
        EXPECT_TRUE(fx.dialogs.errors.empty());
    }
    {
        SCOPED_TRACE("taken at the second offer again");
        testing::WindowFixture fx(At(testing::kDay, 12, 0, 0), 96, RefusingShell(), kRetry);
        ASSERT_TRUE(testing::PumpUntil(fx.Main(), [&] { return fx.shell.Adds() == 2; }));
        fx.shell.refuseAdd = false;
        EXPECT_TRUE(testing::PumpUntil(fx.Main(), [&] { return fx.window->TrayDocked(); }));
        testing::PumpFor(fx.Main(), 200);
        EXPECT_EQ(fx.shell.Adds(), 3U) << "none once it is docked";
        // It works as any icon.
        SendMessageW(fx.window->TrayHandle(), TrayIcon::kCallbackMessage, TrayIcon::kIconId, WM_LBUTTONDOWN);
        SendMessageW(fx.window->TrayHandle(), TrayIcon::kCallbackMessage, TrayIcon::kIconId, WM_LBUTTONUP);
        Pump(fx.Main());
        EXPECT_FALSE(IsWindowVisible(fx.Main()));
    }
}

} // namespace
} // namespace vesperon::win32
