// The warnings before the action as the Windows front end shows them: the
// tray icon's balloons and the last countdown's window, on the real window
// in virtual time.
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
using testing::kDay;
using testing::Pump;
using testing::RecordingShell;
using testing::RectInParent;
using testing::TextOf;
using vesperon::testing::At;
using testing::VirtualTimeWindow;
using testing::WinEventListener;

// ---- The notices: the tray icon's balloons ------------------------------------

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

// ---- The last countdown's window ----------------------------------------------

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
