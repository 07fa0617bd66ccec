#include "TestWindow.h"

#include "MomentConversion.h"
#include "Layout.h"
#include "Moments.h"
#include "Win32Text.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vesperon::win32 {
namespace {

using testing::Pump;
using testing::RealWindow;
using testing::RecordingShell;
using testing::SendIconEvents;
using testing::kPause;
using vesperon::testing::At;

// ---- The tray icon ---------------------------------------------------------

class Tray : public RealWindow {
protected:
    void Events(const std::vector<UINT>& events) {
        SendIconEvents(fx.window->TrayHandle(), true, events);
        Pump(fx.Main());
    }
};

TEST_F(Tray, TheIconIsAddedWithItsHintAndIcon) {
    ASSERT_EQ(fx.shell.Adds(), 1U);
    ASSERT_EQ(fx.shell.calls.size(), 2U);
    const auto& add = fx.shell.calls.front();
    EXPECT_EQ(add.message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(add.id, TrayIcon::kIconId);
    EXPECT_EQ(add.window, fx.window->TrayHandle());
    EXPECT_EQ(add.tip, L"Vesperon");
    EXPECT_TRUE(add.hasIcon);
    EXPECT_EQ(add.flags & NIF_GUID, 0U) << "identified by its id";
    const UINT flags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP; // the hint shown under version 4
    EXPECT_EQ(add.flags & flags, flags);
    EXPECT_EQ(add.callbackMessage, TrayIcon::kCallbackMessage);
    // Then the shell's version 4, for the keyboard's messages.
    const auto& version = fx.shell.calls[1];
    EXPECT_EQ(version.message, static_cast<DWORD>(NIM_SETVERSION));
    EXPECT_EQ(version.window, fx.window->TrayHandle());
    EXPECT_EQ(version.id, TrayIcon::kIconId);
    EXPECT_EQ(version.version, static_cast<UINT>(NOTIFYICON_VERSION_4));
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
    EXPECT_NE(fx.shell.calls.back().flags & NIF_SHOWTIP, 0U);
    EXPECT_EQ(fx.shell.calls.back().tip, L"Vesperon\nRestart at 12:01");
    fx.Click(fx.Control("RadioButton1"));
    EXPECT_EQ(fx.shell.calls.back().tip, L"Vesperon\nShutdown at 12:01");
    fx.Form().Timer1.SetEnabled(false);
    fx.Form().Input(fx.Form().RadioButton1, user::Check{});
    EXPECT_EQ(fx.shell.calls.back().tip, L"Vesperon");
}

TEST_F(Tray, AClickHidesTheWindowAndTheNextShowsItInFront) {
    Events({WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT});
    EXPECT_FALSE(IsWindowVisible(fx.Main()));
    EXPECT_TRUE(fx.Form().Timer2.Enabled()) << "hiding stops no timer";
    Events({WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT});
    EXPECT_TRUE(IsWindowVisible(fx.Main()));
    EXPECT_EQ(GetForegroundWindow(), fx.Main());
}

// How many times the window was shown or hidden: each call of the
// model's TrayIcon1Click does one or the other.
LRESULT CALLBACK CountShowings(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR count) {
    if (message == WM_SHOWWINDOW) ++*reinterpret_cast<int*>(count);
    return DefSubclassProc(window, message, wParam, lParam);
}

// What the user does to the icon, as the shell says it, with version 4
// (which the program asks for) and without it (an older shell, which
// refuses the version): the clicks and the keyboard's choice toggle the
// window, a double click toggles it once, nothing else does anything.
TEST_F(Tray, TheUsersChoicesToggleTheWindowOnceEach) {
    struct Case {
        const char* what;
        bool version4;
        std::vector<UINT> events;
        int toggles;
        UINT id = TrayIcon::kIconId;
    };
    const Case cases[] = {
        {"a click", true, {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT}, 1},
        {"Space on the icon", true, {NIN_KEYSELECT}, 1},
        {"Enter on the icon, which the shell reports twice", true, {NIN_KEYSELECT, NIN_KEYSELECT}, 1},
        {"Enter twice, quickly", true, {NIN_KEYSELECT, NIN_KEYSELECT, NIN_KEYSELECT, NIN_KEYSELECT}, 2},
        {"Space twice, slowly", true, {NIN_KEYSELECT, kPause, NIN_KEYSELECT}, 2},
        {"a key, then a click", true, {NIN_KEYSELECT, WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT}, 2},
        {"a click, then Enter", true, {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT, NIN_KEYSELECT, NIN_KEYSELECT}, 2},
        {"Enter on the icon the pointer chose", true, {NIN_SELECT}, 1},
        {"a double click",
         true,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT, WM_LBUTTONDBLCLK, WM_LBUTTONUP, NIN_SELECT},
         1},
        {"a double click with the pointer moving",
         true,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT, WM_MOUSEMOVE, WM_LBUTTONDBLCLK, WM_MOUSEMOVE, WM_LBUTTONUP,
          NIN_SELECT},
         1},
        {"a double click with no second NIN_SELECT, then a click",
         true,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP,
          NIN_SELECT},
         2},
        {"a double click, then a key", true,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT, WM_LBUTTONDBLCLK, WM_LBUTTONUP, NIN_SELECT, NIN_KEYSELECT}, 2},
        {"a press and release the shell does not call a choice", true, {WM_LBUTTONDOWN, WM_LBUTTONUP}, 0},
        {"the other buttons, the menu key, the pointer",
         true,
         {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU, WM_MOUSEMOVE, WM_MBUTTONDOWN, WM_MBUTTONUP},
         0},
        {"another icon's click", true, {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT, NIN_KEYSELECT}, 0, 2},
        {"an older shell's click", false, {WM_LBUTTONDOWN, WM_LBUTTONUP}, 1},
        {"an older shell's double click", false, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}, 1},
        {"an older shell's release alone, other buttons, the menu",
         false,
         {WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEMOVE, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_CONTEXTMENU},
         0},
        {"another icon's click on an older shell", false, {WM_LBUTTONDOWN, WM_LBUTTONUP}, 0, 2},
    };
    int showings = 0;
    ASSERT_TRUE(SetWindowSubclass(fx.Main(), &CountShowings, 1, reinterpret_cast<DWORD_PTR>(&showings)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The icon is added again, asking for the version once more.
        fx.shell.refuseSetVersion = !c.version4;
        SendMessageW(fx.window->TrayHandle(), fx.window->TaskbarCreatedMessage(), 0, 0);
        fx.window->Show();
        Pump(fx.Main());
        ASSERT_TRUE(IsWindowVisible(fx.Main()));
        const std::size_t callsBefore = fx.shell.calls.size();
        showings = 0;
        SendIconEvents(fx.window->TrayHandle(), c.version4, c.events, c.id);
        Pump(fx.Main());
        EXPECT_EQ(showings, c.toggles);
        EXPECT_EQ(IsWindowVisible(fx.Main()) == FALSE, c.toggles % 2 == 1);
        EXPECT_EQ(fx.shell.calls.size(), callsBefore) << "no menu, no balloon, nothing asked of the shell";
    }
    RemoveWindowSubclass(fx.Main(), &CountShowings, 1);
}

TEST_F(Tray, TheIconReturnsWhenTheTaskbarIsCreatedAgain) {
    fx.shell.Restart(); // Explorer restarted, without the icon
    SendMessageW(HWND_BROADCAST, fx.window->TaskbarCreatedMessage(), 0, 0);
    Pump(fx.Main());
    EXPECT_EQ(fx.shell.Adds(), 2U);
    EXPECT_TRUE(fx.window->TrayDocked());
    EXPECT_EQ(fx.shell.calls.back().tip, L"Vesperon");

    // A refusal then goes unreported, and the program goes on.
    fx.shell.refuseAdd = true;
    SendMessageW(fx.window->TrayHandle(), fx.window->TaskbarCreatedMessage(), 0, 0);
    Pump(fx.Main());
    EXPECT_EQ(fx.shell.Adds(), 3U);
    EXPECT_TRUE(fx.dialogs.errors.empty());
    EXPECT_TRUE(IsWindow(fx.Main()));
}

// Explorer announces a taskbar when it restarts, and also when it kept
// the icons (a new display scale, docking, a remote-desktop connection).
// Either way the icon is there afterwards, with version 4 asked for again,
// and every click and key on it answers; only where no taskbar takes it
// is it left undocked.
TEST_F(Tray, EveryAnnouncedTaskbarEndsWithTheIconThereAndAnswering) {
    struct Case {
        const char* what;
        bool restarted; // without the icon
        bool refused;   // no taskbar takes it
        std::vector<DWORD> asked;
        bool docked;
    };
    const Case cases[] = {
        {"Explorer restarted", true, false, {NIM_ADD, NIM_SETVERSION}, true},
        {"Explorer kept the icon", false, false, {NIM_ADD, NIM_MODIFY, NIM_SETVERSION}, true},
        {"no taskbar takes it", true, true, {NIM_ADD, NIM_MODIFY}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fx.shell.refuseAdd = c.refused;
        if (c.restarted) fx.shell.Restart();
        const std::size_t before = fx.shell.calls.size();
        SendMessageW(HWND_BROADCAST, fx.window->TaskbarCreatedMessage(), 0, 0);
        Pump(fx.Main());
        std::vector<DWORD> asked;
        for (std::size_t i = before; i < fx.shell.calls.size(); ++i) asked.push_back(fx.shell.calls[i].message);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(fx.window->TrayDocked(), c.docked);
        if (!c.docked) continue;
        EXPECT_TRUE(fx.shell.calls.back().answer);
        EXPECT_EQ(fx.shell.calls.back().version, static_cast<UINT>(NOTIFYICON_VERSION_4));
        Events({WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT});
        EXPECT_FALSE(IsWindowVisible(fx.Main())) << "a click answers";
        Events({NIN_KEYSELECT, NIN_KEYSELECT});
        EXPECT_TRUE(IsWindowVisible(fx.Main())) << "and Enter";
    }
    fx.shell.refuseAdd = false;
    SendMessageW(HWND_BROADCAST, fx.window->TaskbarCreatedMessage(), 0, 0);
    Pump(fx.Main());
    EXPECT_TRUE(fx.window->TrayDocked()) << "the next taskbar takes it";
}

// Whatever the program believes of the shell's version, each message is
// read as it is packed: an icon whose version 4 was lost still answers.
TEST_F(Tray, VersionFourMessagesAnswerAlthoughTheShellSeemedOlder) {
    fx.shell.refuseSetVersion = true;
    SendMessageW(fx.window->TrayHandle(), fx.window->TaskbarCreatedMessage(), 0, 0);
    Pump(fx.Main());
    Events({WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT});
    EXPECT_FALSE(IsWindowVisible(fx.Main()));
    Events({NIN_KEYSELECT});
    EXPECT_TRUE(IsWindowVisible(fx.Main()));
}

// Run as administrator, the program lets the shell's broadcast and the
// icon's messages through, on the icon's window, before it first asks for
// the icon.
TEST_F(Tray, TheShellsMessagesAreLetThroughToAnElevatedProgram) {
    std::vector<UINT> allowed;
    for (const auto& allowance : fx.shell.allowed) {
        EXPECT_EQ(allowance.window, fx.window->TrayHandle());
        EXPECT_EQ(allowance.callsBefore, 0U) << "before the first add";
        allowed.push_back(allowance.message);
    }
    std::ranges::sort(allowed);
    std::vector<UINT> expected{TrayIcon::kCallbackMessage, fx.window->TaskbarCreatedMessage()};
    std::ranges::sort(expected);
    EXPECT_EQ(allowed, expected);
}

TEST_F(Tray, TheIconGoesWithTheWindow) {
    fx.End();
    ASSERT_FALSE(fx.shell.calls.empty());
    EXPECT_EQ(fx.shell.calls.back().message, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(fx.shell.calls.back().id, TrayIcon::kIconId);
}

} // namespace
} // namespace vesperon::win32
