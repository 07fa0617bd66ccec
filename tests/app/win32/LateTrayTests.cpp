// The tray icon of a program started before the taskbar (with the
// session): refused at first, offered again, docked when a taskbar comes.
#include "TestWindow.h"

#include "Moments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace vesperon::win32 {
namespace {

using testing::Pump;
using testing::RecordingShell;
using testing::SendIconEvents;
using vesperon::testing::At;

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
        testing::RecordingShell shell;
        shell.refusedFirstAdds = 2; // the first offer and the first one again
        testing::WindowFixture fx(At(testing::kDay, 12, 0, 0), 96, std::move(shell), kRetry);
        EXPECT_TRUE(testing::PumpUntil(fx.Main(), [&] { return fx.window->TrayDocked(); }));
        testing::PumpFor(fx.Main(), 200);
        EXPECT_EQ(fx.shell.Adds(), 3U) << "none once it is docked";
        // It works as any icon.
        ASSERT_EQ(fx.shell.calls.back().message, static_cast<DWORD>(NIM_SETVERSION));
        SendIconEvents(fx.window->TrayHandle(), true, {NIN_KEYSELECT});
        Pump(fx.Main());
        EXPECT_FALSE(IsWindowVisible(fx.Main()));
    }
    {
        SCOPED_TRACE("an add that timed out but went through");
        testing::RecordingShell shell;
        shell.timedOutFirstAdds = 1;
        testing::WindowFixture fx(At(testing::kDay, 12, 0, 0), 96, std::move(shell), kRetry);
        EXPECT_TRUE(fx.window->TrayDocked()) << "the icon is found there";
        testing::PumpFor(fx.Main(), 200);
        EXPECT_EQ(fx.shell.Adds(), 1U) << "and not offered again";
        ASSERT_EQ(fx.shell.calls.back().message, static_cast<DWORD>(NIM_SETVERSION));
        EXPECT_TRUE(fx.shell.calls.back().answer);
    }
}

// The retries end after a while, but the program listens for a taskbar as
// long as it runs: one that comes after the last retry still docks the icon.
TEST(LateTray, ATaskbarAfterTheLastRetryStillDocksTheIcon) {
    constexpr TrayRetry kRetry{20, 3};
    testing::WindowFixture fx(At(testing::kDay, 12, 0, 0), 96, RefusingShell(), kRetry);
    ASSERT_TRUE(testing::PumpUntil(fx.Main(), [&] { return fx.shell.Adds() == 4; }));
    testing::PumpFor(fx.Main(), 300);
    ASSERT_EQ(fx.shell.Adds(), 4U) << "the retries are over";
    fx.shell.refuseAdd = false;
    SendMessageW(HWND_BROADCAST, fx.window->TaskbarCreatedMessage(), 0, 0);
    Pump(fx.Main());
    EXPECT_TRUE(fx.window->TrayDocked());
    SendIconEvents(fx.window->TrayHandle(), true, {NIN_KEYSELECT});
    Pump(fx.Main());
    EXPECT_FALSE(IsWindowVisible(fx.Main())) << "and it answers";
}

} // namespace
} // namespace vesperon::win32
