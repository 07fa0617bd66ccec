// The program's message boxes, for real.
#include "TestWindow.h"
#include "Controls.h"
#include "Win32Dialogs.h"
#include "Win32Text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string_view>

namespace vesperon::win32 {
namespace {

using testing::BoxCloser;
using testing::PumpFor;

// The centre is each pair of edges summed and halved in integers, as is the screen's size, so the
// one-pixel slack absorbs the rounding on either side.
bool CentredOnScreen(const RECT& box) {
    const int x = (box.left + box.right) / 2;
    const int y = (box.top + box.bottom) / 2;
    return std::abs(x - GetSystemMetrics(SM_CXSCREEN) / 2) <= 1 && std::abs(y - GetSystemMetrics(SM_CYSCREEN) / 2) <= 1;
}

// A box of the program's: captioned with its title, the text, the error
// icon or none, and one OK.
void ExpectTheProgramsBox(const BoxCloser::Box& box, std::wstring_view text, bool icon) {
    EXPECT_EQ(box.caption, L"Vesperon");
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.icon, icon);
    // The buttons are compared as a whole list, so a second button fails the check as surely as a
    // missing OK.
    EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
}

// The closer is made before the call so it is in place when the box opens. ownerDisabled shows
// that the owner given by SetOwner was disabled while the box was up.
TEST(Win32Dialogs, TheMessageHasNoIconOneOkAndTheScreensCentre) {
    testing::WindowFixture fx(40000.5);
    Win32Dialogs dialogs;
    dialogs.SetOwner(fx.Main());
    BoxCloser closer;
    dialogs.ShowMessage("Only AlphaNumerical input!");
    ASSERT_EQ(closer.seen.size(), 1U);
    const auto& box = closer.seen[0];
    ExpectTheProgramsBox(box, L"Only AlphaNumerical input!", false);
    EXPECT_TRUE(CentredOnScreen(box.bounds));
    EXPECT_TRUE(box.ownerDisabled) << "modal";
}

// No owner is set here. The 20 ms timer is started before the box and stopped only after the call
// returns, so any tick counted was delivered while the box was open.
TEST(Win32Dialogs, TheErrorReportHasTheErrorIconAndTimersGoOn) {
    Win32TimerEngine engine(GetModuleHandleW(nullptr));
    int ticks = 0;
    const auto id = engine.Start(20, [&] { ++ticks; });
    Win32Dialogs dialogs;
    BoxCloser closer;
    dialogs.ShowError("'' is not a valid integer value.");
    engine.Stop(id);
    ASSERT_EQ(closer.seen.size(), 1U);
    ExpectTheProgramsBox(closer.seen[0], L"'' is not a valid integer value.", true);
    EXPECT_GT(ticks, 0) << "timer events are delivered while the box is open";
}

// The digit filter's box, for real, from a key typed into the real field:
// the program's own boxes, modal to its window.
TEST(Win32Dialogs, TheDigitFiltersBoxComesFromTheRealField) {
    testing::FixedClock clock(40000.5);
    Win32TimerEngine engine(GetModuleHandleW(nullptr));
    vesperon::testing::RecordingSystemExit power;
    testing::RecordingShell shell;
    // The program gets a recording power and shell, a fixed clock and the real timer engine, so
    // keys reach a real field while nothing real is shut down.
    Program program(GetModuleHandleW(nullptr),
                    {.power = power, .shell = shell, .clock = &clock, .timers = &engine, .dpi = 96});
    program.Start();
    BoxCloser closer;
    // SendMessageW returns only once the field has handled the character, so by the count below
    // both keys have been dealt with; the second box is the digit filter's message.
    SendMessageW(program.Window().ControlHandle("Edit1"), WM_CHAR, L'x', 0);
    SendMessageW(program.Window().ControlHandle("Edit1"), WM_CHAR, L'\r', 0);
    ASSERT_EQ(closer.seen.size(), 2U);
    ExpectTheProgramsBox(closer.seen[1], L"Only AlphaNumerical input!", false);
    EXPECT_TRUE(closer.seen[1].ownerDisabled) << "modal to the window";
}

} // namespace
} // namespace vesperon::win32
