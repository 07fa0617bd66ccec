// The notices before the action as the Windows front end shows them: the
// tray icon's balloons, on the real window in virtual time.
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

using testing::RecordingShell;
using testing::VirtualTimeWindow;

TEST(Notices, EachIsABalloonFromTheIconAndCancelTakesItBack) {
    VirtualTimeWindow fx;
    fx.ArmDelay(L"11", L"0"); // at 23:00
    ASSERT_TRUE(fx.shell.Balloons().empty());
    struct Case {
        std::int64_t advanceMs; // from the case before
        const wchar_t* text;
        DWORD icon;
    };
    const Case cases[] = {
        {60'000, L"The computer will shut down at 23:00 (in 10 minutes). Save your work.", NIIF_INFO},
        {540'000, L"The computer will shut down at 23:00 (in 1 minute). Save your work.", NIIF_WARNING},
    };
    std::size_t shown = 0;
    for (const Case& notice : cases) {
        fx.Advance(notice.advanceMs - 1'000);
        EXPECT_EQ(fx.shell.Balloons().size(), shown) << "not before its time: " << Narrow(notice.text);
        fx.Advance(1'000);
        const auto balloons = fx.shell.Balloons();
        ASSERT_EQ(balloons.size(), ++shown) << "once, not on every tick: " << Narrow(notice.text);
        const RecordingShell::Call& balloon = balloons.back();
        EXPECT_EQ(balloon.message, static_cast<DWORD>(NIM_MODIFY));
        EXPECT_EQ(balloon.window, fx.window->TrayHandle());
        EXPECT_EQ(balloon.id, TrayIcon::kIconId);
        EXPECT_EQ(balloon.info, notice.text);
        EXPECT_EQ(balloon.infoTitle, L"Vesperon");
        EXPECT_EQ(balloon.infoFlags, notice.icon) << Narrow(notice.text);
        EXPECT_EQ(balloon.flags & NIF_TIP, 0U) << "the hint stays as it is";
    }

    fx.Click(fx.CountdownControl("CancelButton"));
    const auto balloons = fx.shell.Balloons();
    ASSERT_EQ(balloons.size(), shown + 1);
    EXPECT_EQ(balloons.back().message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(balloons.back().id, TrayIcon::kIconId);
    EXPECT_EQ(balloons.back().info, L"") << "a balloon with no text hides the one shown";
}

// The shell holds 255 characters of a balloon's text; a longer one is cut
// there, and never through the middle of a character.
TEST(Notices, ALongTextIsCutToWhatTheShellHolds) {
    VirtualTimeWindow fx;
    struct Case {
        std::string text;
        std::size_t kept; // UTF-16 units
    };
    const Case cases[] = {
        {std::string(300, 'x'), 255},
        {std::string(255, 'x'), 255},
        {std::string(254, 'x') + "\xF0\x9F\x98\x80", 254}, // a character of two units, which would end at 256
    };
    for (const Case& notice : cases) {
        fx.window->ShowNotice({notice.text, false});
        ASSERT_FALSE(fx.shell.Balloons().empty());
        const std::wstring shown = fx.shell.Balloons().back().info;
        EXPECT_EQ(shown, Widen(notice.text).substr(0, notice.kept)) << notice.text.size() << " bytes";
    }
}

} // namespace
} // namespace vesperon::win32
