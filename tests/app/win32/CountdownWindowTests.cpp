// The last countdown's window as the Windows front end shows it, on the
// real window in virtual time: its table realised on top of the others,
// shown without taking the keyboard, kept up whatever the main window
// does, its sentence the model's, and an alert for a screen reader.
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

using testing::ClassOf;
using testing::Pump;
using testing::RectInParent;
using testing::TextOf;
using testing::VirtualTimeWindow;
using testing::WinEventListener;

LOGFONTW FontOf(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font), &font);
    return font;
}

std::wstring AccessibleName(HWND control) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible)))) {
        return L"<no accessible object>";
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    std::wstring read;
    BSTR name = nullptr;
    if (accessible->get_accName(self, &name) == S_OK && name != nullptr) read.assign(name, SysStringLen(name));
    SysFreeString(name);
    accessible->Release();
    return read;
}

class CountdownAtDpi : public ::testing::TestWithParam<int> {};

// It is the table's window: its caption and client size, its controls as
// real child windows of their classes with the table's texts, places,
// fonts and tab order; on top of the others, owned by the main window,
// centred on the screen.
TEST_P(CountdownAtDpi, ItRealisesItsTableOnTopOfTheOthers) {
    const int dpi = GetParam();
    VirtualTimeWindow fx(dpi);
    EXPECT_FALSE(IsWindowVisible(fx.Countdown())) << "hidden until the model shows it";
    fx.ArmDelay(L"0", L"5");
    HWND countdown = fx.Countdown();
    ASSERT_TRUE(IsWindowVisible(countdown));
    EXPECT_EQ(ClassOf(countdown), Widen(layout::kCountdownWindow.className));
    EXPECT_EQ(TextOf(countdown), L"Vesperon");
    EXPECT_NE(GetWindowLongPtrW(countdown, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(GetWindow(countdown, GW_OWNER), fx.Main());
    EXPECT_EQ(GetParent(countdown), fx.Main()) << "a popup's parent is its owner";
    EXPECT_NE(GetWindowLongPtrW(countdown, GWL_STYLE) & WS_SYSMENU, 0) << "it has a close box";
    RECT client{};
    GetClientRect(countdown, &client);
    EXPECT_EQ(client.right, layout::Scaled(layout::kCountdownWindow.clientWidth, dpi));
    EXPECT_EQ(client.bottom, layout::Scaled(layout::kCountdownWindow.clientHeight, dpi));

    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT frame{};
    GetWindowRect(countdown, &frame);
    EXPECT_LE(std::abs((frame.left + frame.right) - (monitor.rcWork.left + monitor.rcWork.right)), 1);
    EXPECT_LE(std::abs((frame.top + frame.bottom) - (monitor.rcWork.top + monitor.rcWork.bottom)), 1);

    for (const layout::ControlRow& row : layout::CountdownControls()) {
        SCOPED_TRACE(std::string(row.name));
        HWND control = fx.CountdownControl(row.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(GetParent(control), countdown);
        EXPECT_TRUE(IsWindowVisible(control));
        const bool label = row.kind == layout::ControlKind::Label;
        EXPECT_EQ(ClassOf(control), label ? L"Static" : L"Button");
        const std::wstring text = label ? Widen(fx.Form().CountdownLabel.Caption()) : Widen(row.caption);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(TextOf(control), text);
        const RECT place = RectInParent(control);
        EXPECT_EQ(place.left, layout::Scaled(row.left, dpi));
        EXPECT_EQ(place.top, layout::Scaled(row.top, dpi));
        EXPECT_EQ(place.right - place.left, layout::Scaled(row.width, dpi));
        EXPECT_EQ(place.bottom - place.top, layout::Scaled(row.height, dpi));
        const LOGFONTW font = FontOf(control);
        EXPECT_EQ(font.lfHeight, -layout::FontHeight(row.font, dpi));
        EXPECT_EQ(std::wstring(font.lfFaceName), Widen(row.font.family));
        if (!label) {
            EXPECT_EQ(GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
            EXPECT_NE(GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP, 0);
        }
    }
    // Tab starts at Cancel, then Postpone.
    HWND first = GetNextDlgTabItem(countdown, nullptr, FALSE);
    EXPECT_EQ(first, fx.CountdownControl("CancelButton"));
    EXPECT_EQ(GetNextDlgTabItem(countdown, first, FALSE), fx.CountdownControl("PostponeButton"));
}

INSTANTIATE_TEST_SUITE_P(Dpi, CountdownAtDpi, ::testing::Values(96, 144));

// It comes up over the program the user is typing in without taking the
// keyboard from it, and the main window stays enabled: it is not modal.
// Most runs never reach the last minute: its window is not made with the
// main window, but when the model first shows it.
TEST(Countdown, ItIsMadeWhenTheModelFirstShowsIt) {
    VirtualTimeWindow fx;
    const std::wstring className = Widen(layout::kCountdownWindow.className);
    const auto made = [&]() -> HWND {
        for (HWND w = FindWindowExW(nullptr, nullptr, className.c_str(), nullptr); w != nullptr;
             w = FindWindowExW(nullptr, w, className.c_str(), nullptr)) {
            if (GetWindow(w, GW_OWNER) == fx.Main()) return w;
        }
        return nullptr;
    };
    EXPECT_EQ(made(), nullptr);
    fx.ArmDelay(L"0", L"5");
    Pump(fx.Main());
    HWND countdown = made();
    ASSERT_NE(countdown, nullptr);
    EXPECT_TRUE(IsWindowVisible(countdown));
    EXPECT_EQ(countdown, fx.Countdown());
}

TEST(Countdown, ItAppearsWithoutTakingTheKeyboard) {
    VirtualTimeWindow fx;
    fx.ArmDelay(L"1", L"5");
    HWND typing = CreateWindowExW(0, WC_EDITW, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(typing);
    SetFocus(typing);
    Pump(fx.Main());
    ASSERT_EQ(GetForegroundWindow(), typing);

    fx.Advance(5'000);
    ASSERT_TRUE(IsWindowVisible(fx.Countdown()));
    EXPECT_EQ(GetForegroundWindow(), typing);
    EXPECT_EQ(GetActiveWindow(), typing);
    EXPECT_EQ(GetFocus(), typing);
    EXPECT_TRUE(IsWindowEnabled(fx.Main()));
    // The keys go on to where they were going.
    PostMessageW(GetFocus(), WM_CHAR, L'a', 0);
    Pump(fx.Main());
    EXPECT_EQ(TextOf(typing), L"a");
    DestroyWindow(typing);
}

// The model alone shows and hides it: whatever becomes of the main window
// it belongs to, hidden in the tray or minimised before the countdown or
// during it, it is there until answered.
TEST(Countdown, ItStaysUpWhateverTheMainWindowDoes) {
    struct Case {
        const char* name;
        std::function<void(HWND)> toMain;
    };
    const Case cases[] = {
        {"hidden in the tray", [](HWND main) { ShowWindow(main, SW_HIDE); }},
        {"minimised", [](HWND main) { ShowWindow(main, SW_MINIMIZE); }},
        // What Windows does to a minimised window's own windows.
        {"its own windows hidden", [](HWND main) { ShowOwnedPopups(main, FALSE); }},
    };
    for (const Case& change : cases) {
        for (const bool before : {true, false}) {
            SCOPED_TRACE(std::string(change.name) + (before ? " before" : " during"));
            VirtualTimeWindow fx;
            if (before) {
                change.toMain(fx.Main());
                Pump(fx.Main());
                fx.Form().CountdownWindow.SetVisible(true);
            } else {
                fx.ArmDelay(L"0", L"30");
                ASSERT_TRUE(IsWindowVisible(fx.Countdown()));
                change.toMain(fx.Main());
            }
            Pump(fx.Main());
            EXPECT_TRUE(IsWindowVisible(fx.Countdown()));
            fx.Form().CountdownWindow.SetVisible(false);
            EXPECT_FALSE(IsWindowVisible(fx.Countdown()));
        }
    }
}

// The sentence follows the model's every second, and a screen reader reads
// it as the static's name, as it reads the buttons by their captions.
TEST(Countdown, ItsSentenceFollowsTheModel) {
    VirtualTimeWindow fx;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    fx.ArmDelay(L"0", L"5");
    for (const char* button : {"PostponeButton", "CancelButton"}) {
        EXPECT_EQ(AccessibleName(fx.CountdownControl(button)), Widen(layout::CountdownRow(button).caption));
    }
    HWND sentence = fx.CountdownControl("CountdownLabel");
    std::set<std::wstring> seen;
    for (int second = 0; second < 4; ++second) {
        const std::wstring modelText = Widen(fx.Form().CountdownLabel.Caption());
        EXPECT_EQ(TextOf(sentence), modelText) << second << " s";
        EXPECT_EQ(AccessibleName(sentence), modelText) << second << " s";
        seen.insert(modelText);
        fx.Advance(1'000);
    }
    EXPECT_EQ(seen.size(), 4U) << "a new sentence each second";
    EXPECT_TRUE(seen.contains(L"The computer will shut down in 0:0:3."));
    CoUninitialize();
}

// It takes no focus, so a screen reader would not read it: each time it
// is shown it raises an alert for its client area, which a screen reader
// reads out, and nothing more while it stays (its sentence changes every
// second).
TEST(Countdown, EachShowingIsAnAlertForAScreenReader) {
    VirtualTimeWindow fx;
    WinEventListener alerts({EVENT_SYSTEM_ALERT});
    ASSERT_TRUE(alerts.Listening());
    const auto heard = [&](std::size_t count) {
        return testing::PumpUntil(fx.Main(), [&] { return alerts.heard.size() >= count; }, 2'000);
    };
    fx.ArmDelay(L"1", L"5");
    testing::PumpFor(fx.Main(), 100);
    EXPECT_TRUE(alerts.heard.empty()) << "none before the last minute";

    fx.Advance(5'000);
    ASSERT_TRUE(IsWindowVisible(fx.Countdown()));
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(alerts.heard[0].window, fx.Countdown());
    EXPECT_EQ(alerts.heard[0].object, OBJID_CLIENT);
    EXPECT_EQ(alerts.heard[0].child, CHILDID_SELF);
    for (int second = 0; second < 3; ++second) fx.Advance(1'000);
    testing::PumpFor(fx.Main(), 100);
    EXPECT_EQ(alerts.heard.size(), 1U) << "once while it stays";

    fx.Click(fx.CountdownControl("CancelButton"));
    testing::PumpFor(fx.Main(), 100);
    EXPECT_EQ(alerts.heard.size(), 1U) << "none as it goes";
    fx.ArmDelay(L"0", L"30"); // shown at once
    ASSERT_TRUE(IsWindowVisible(fx.Countdown()));
    ASSERT_TRUE(heard(2)) << "again when it comes again";
    EXPECT_EQ(alerts.heard[1].window, fx.Countdown());
}

} // namespace
} // namespace vesperon::win32
