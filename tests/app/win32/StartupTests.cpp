// The program started with the session, and its report of a failure at start.
#include "TestWindow.h"
#include "Application.h"
#include "Win32Text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string_view>

namespace vesperon::win32 {
namespace {

using testing::BoxCloser;
using testing::PumpFor;

// Started with the session, the program often comes before the taskbar:
// a refused tray icon ends nothing. The program runs its message loop
// until its window is closed (here from a timer, as a user would), and
// ends as usual, with no box.
TEST(Startup, ARefusedTrayIconDoesNotEndTheProgram) {
    testing::RecordingShell shell;
    shell.refuseAdd = true;
    vesperon::testing::RecordingSystemExit power;
    BoxCloser closer;
    const UINT_PTR closing = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM) -> BOOL {
                if (testing::ClassOf(window) == L"TForm2") PostMessageW(window, WM_CLOSE, 0, 0);
                return TRUE;
            },
            0);
    });
    const int exitCode = RunApplication(GetModuleHandleW(nullptr), shell, power);
    KillTimer(nullptr, closing);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(closer.seen.empty()) << Narrow(closer.seen.front().text);
    ASSERT_GE(shell.Adds(), 1U);
    EXPECT_EQ(shell.calls.back().message, static_cast<DWORD>(NIM_DELETE)) << "it went as it goes with an icon";
    EXPECT_TRUE(power.requests.empty());
    EXPECT_EQ(Form2, nullptr);
}

TEST(Startup, TheFailureTextNamesKindModuleAddressAndMessage) {
    const CodeError failure("Cannot create shell notification icon", "EOutOfResources",
                            reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr)) + 0x1234));
    EXPECT_EQ(StartupFailureText(failure),
              L"Exception EOutOfResources in module win32_app_tests.exe at 0000000000001234.\n"
              L"Cannot create shell notification icon.");
}

} // namespace
} // namespace vesperon::win32
