// The program started with the session, and its report of a failure at start.
#include "TestWindow.h"
#include "Application.h"
#include "Win32Text.h"

#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// The names of the static texts among a window's accessible children.
std::vector<std::wstring> StaticTextsOf(HWND window) {
    std::vector<std::wstring> found;
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object)))) {
        return found;
    }
    LONG count = 0;
    object->get_accChildCount(&count);
    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    LONG got = 0;
    AccessibleChildren(object, 0, count, children.data(), &got);
    for (LONG i = 0; i < got; ++i) {
        VARIANT& child = children[static_cast<std::size_t>(i)];
        VARIANT role{};
        BSTR name = nullptr;
        if (child.vt == VT_I4 && SUCCEEDED(object->get_accRole(child, &role)) && role.vt == VT_I4 &&
            role.lVal == ROLE_SYSTEM_STATICTEXT && object->get_accName(child, &name) == S_OK && name != nullptr) {
            found.emplace_back(name, SysStringLen(name));
        }
        SysFreeString(name);
        VariantClear(&child);
    }
    object->Release();
    return found;
}

// The program hands its windows' objects to a screen reader through COM:
// its window's thread is an apartment from before the first window until
// after the last, whoever started the thread. A reader in another thread
// (as a reader is in another process) reads the painted texts.
TEST(Startup, TheWindowsThreadIsAnApartmentWhileTheProgramRuns) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); // the reader's
    std::atomic<HWND> main{nullptr};
    APTTYPE during = APTTYPE_CURRENT;
    APTTYPE atFirstWindow = APTTYPE_CURRENT; // MTA stands for none here
    HRESULT after = S_OK;
    int exitCode = -1;
    std::thread program([&] {
        testing::RecordingShell shell;
        vesperon::testing::RecordingSystemExit power;
        // Once the loop runs: how the thread stands, and where the window is.
        static std::atomic<HWND>* shown = nullptr;
        static APTTYPE* kind = nullptr;
        shown = &main;
        kind = &during;
        // How the thread stands as its first window is made (the system
        // may make the thread an apartment of its own accord once windows
        // stand, as Wine does: the program must not count on that).
        static APTTYPE* first = nullptr;
        first = &atFirstWindow;
        const HHOOK hook = SetWindowsHookExW(
            WH_CBT,
            [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
                if (code == HCBT_CREATEWND && *first == APTTYPE_CURRENT) {
                    APTTYPEQUALIFIER qualifier{};
                    if (FAILED(CoGetApartmentType(first, &qualifier))) *first = APTTYPE_MTA;
                }
                return CallNextHookEx(nullptr, code, wParam, lParam);
            },
            nullptr, GetCurrentThreadId());
        const UINT_PTR looking = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            APTTYPEQUALIFIER qualifier{};
            if (FAILED(CoGetApartmentType(kind, &qualifier))) *kind = APTTYPE_CURRENT;
            EnumThreadWindows(
                GetCurrentThreadId(),
                [](HWND window, LPARAM) -> BOOL {
                    if (testing::ClassOf(window) == L"TForm2") *shown = window;
                    return TRUE;
                },
                0);
        });
        exitCode = RunApplication(GetModuleHandleW(nullptr), shell, power);
        KillTimer(nullptr, looking);
        UnhookWindowsHookEx(hook);
        APTTYPE kindAfter{};
        APTTYPEQUALIFIER qualifier{};
        after = CoGetApartmentType(&kindAfter, &qualifier);
    });
    const ULONGLONG end = GetTickCount64() + 20'000;
    while (main.load() == nullptr && GetTickCount64() < end) Sleep(10);
    const HWND window = main.load();
    if (window != nullptr) {
        EXPECT_EQ(StaticTextsOf(window),
                  (std::vector<std::wstring>{L"Time Left: Not Selected", L"Status: Not Active"}));
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    program.join();
    CoUninitialize();
    ASSERT_NE(window, nullptr) << "the program's window never came";
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(atFirstWindow, APTTYPE_STA) << "not an apartment before the first window";
    EXPECT_EQ(during, APTTYPE_STA);
    EXPECT_EQ(after, CO_E_NOTINITIALIZED) << "the apartment outlived the program";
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
