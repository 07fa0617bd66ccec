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

} // namespace
} // namespace vesperon::win32
