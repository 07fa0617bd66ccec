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
#include <vector>

namespace vesperon::win32 {
namespace {

using testing::HasStyle;
using testing::PickerValue;
using testing::Pump;
using testing::TextOf;
using testing::RealWindow;
using testing::kDay;
using testing::WindowFixture;
using vesperon::testing::At;

// ---- Bindings --------------------------------------------------------------

TEST_F(RealWindow, ChoosingTheTriggerSwitchesTheGroupsAndFillsThePickers) {
    const char* timeGroup[] = {"DateTimePicker1", "DateTimePicker2"};
    const char* delayGroup[] = {"Edit1", "Edit2", "Edit3"};
    fx.clock.Set(At(kDay + 3, 13, 14, 15, 678));
    fx.ChooseTrigger(1);
    EXPECT_EQ(fx.Form().RadioGroup2.ItemIndex(), 1);
    for (const char* name : delayGroup) EXPECT_TRUE(HasStyle(fx.Control(name), WS_VISIBLE)) << name;
    for (const char* name : timeGroup) EXPECT_FALSE(HasStyle(fx.Control(name), WS_VISIBLE)) << name;
    for (const char* name : {"Label5", "Label6", "Label7", "Label8"}) EXPECT_TRUE(fx.window->Label(name)->visible) << name;
    EXPECT_FALSE(fx.window->Label("Label4")->visible);

    fx.ChooseTrigger(0);
    EXPECT_EQ(fx.Form().RadioGroup2.ItemIndex(), 0);
    for (const char* name : timeGroup) EXPECT_TRUE(HasStyle(fx.Control(name), WS_VISIBLE)) << name;
    for (const char* name : delayGroup) EXPECT_FALSE(HasStyle(fx.Control(name), WS_VISIBLE)) << name;
    EXPECT_TRUE(fx.window->Label("Label4")->visible);
    EXPECT_FALSE(fx.window->Label("Label5")->visible);
    EXPECT_EQ(SendMessageW(fx.window->ItemHandle("RadioGroup2", 0), BM_GETCHECK, 0, 0), BST_CHECKED);

    // The time picker shows now's time of day to the second, on its own date;
    // the date picker shows now's date.
    const SYSTEMTIME time = PickerValue(fx.Control("DateTimePicker1"));
    EXPECT_EQ(time.wHour, 13);
    EXPECT_EQ(time.wMinute, 14);
    EXPECT_EQ(time.wSecond, 15);
    EXPECT_EQ(time.wMilliseconds, 0);
    EXPECT_EQ(time.wDay, 5);
    const SYSTEMTIME date = PickerValue(fx.Control("DateTimePicker2"));
    EXPECT_EQ(date.wYear, 2008);
    EXPECT_EQ(date.wMonth, 1);
    EXPECT_EQ(date.wDay, 16);
}

TEST_F(RealWindow, ChoosingTheSameItemAgainIsNoChoice) {
    fx.ChooseTrigger(0);
    fx.Form().DateTimePicker1.SetDateTime(At(kDay, 1, 2, 3));
    fx.clock.Set(At(kDay, 5, 0, 0));
    fx.ChooseTrigger(0);
    EXPECT_EQ(PickerValue(fx.Control("DateTimePicker1")).wHour, 1);
}

// A value outside the native control's range is refused and the model
// keeps the value the control shows.
TEST_F(RealWindow, APickerValueTheControlRefusesLeavesTheModelUnchanged) {
    fx.ChooseTrigger(0);
    HWND picker = fx.Control("DateTimePicker2");
    const Moment before = fx.Form().DateTimePicker2.DateTime();
    SYSTEMTIME range[2]{};
    range[1] = SystemTimeOf(At(kDay + 30, 0, 0, 0));
    ASSERT_NE(SendMessageW(picker, DTM_SETRANGE, GDTR_MAX, reinterpret_cast<LPARAM>(range)), 0);
    EXPECT_THROW(fx.Form().DateTimePicker2.SetDateTime(At(kDay + 400, 0, 0, 0)), std::exception);
    EXPECT_DOUBLE_EQ(fx.Form().DateTimePicker2.DateTime(), before);
    EXPECT_EQ(PickerValue(picker).wDay, SystemTimeOf(before).wDay);
    fx.Form().DateTimePicker2.SetDateTime(At(kDay + 3, 0, 0, 0));
    EXPECT_EQ(PickerValue(picker).wDay, 16);
}

// The user sets a picker: the control changes and tells its parent.
void Pick(WindowFixture& fx, const char* name, SYSTEMTIME value) {
    HWND picker = fx.Control(name);
    SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
    NMDATETIMECHANGE change{};
    change.nmhdr.hwndFrom = picker;
    change.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(picker));
    change.nmhdr.code = DTN_DATETIMECHANGE;
    change.dwFlags = GDT_VALID;
    change.st = value;
    SendMessageW(fx.Main(), WM_NOTIFY, change.nmhdr.idFrom, reinterpret_cast<LPARAM>(&change));
    Pump(fx.Main());
}

TEST_F(RealWindow, PickedDateAndTimeArmTheIntervalUntilThem) {
    fx.ChooseTrigger(0);
    SYSTEMTIME date = PickerValue(fx.Control("DateTimePicker2"));
    date.wDay = 14; // tomorrow, whatever time the date picker holds
    date.wHour = 3;
    Pick(fx, "DateTimePicker2", date);
    SYSTEMTIME time = PickerValue(fx.Control("DateTimePicker1"));
    time.wHour = 13;
    time.wMinute = 30;
    time.wYear = 1999; // the date part of the time picker is not the user's to change
    Pick(fx, "DateTimePicker1", time);
    EXPECT_NEAR(fx.Form().DateTimePicker1.DateTime(), At(39360, 13, 30, 0), 1e-9);

    fx.Click(fx.Control("Button1"));
    EXPECT_TRUE(fx.Form().Timer1.Enabled());
    // The real distance from the clock (12:00:00.250) to the chosen moment.
    EXPECT_EQ(fx.Form().Timer1.GetInterval(), Interval{86'400'000 + 5'400'000 - 250});
    EXPECT_EQ(fx.window->Label("Label20")->text, L"Time Active");
}

TEST_F(RealWindow, ThePickersOwnKeysEditTheShownPart) {
    fx.ChooseTrigger(0);
    HWND picker = fx.Control("DateTimePicker1");
    SetFocus(picker);
    const SYSTEMTIME before = PickerValue(picker);
    for (WPARAM key : {WPARAM{VK_RIGHT}, WPARAM{VK_UP}}) {
        SendMessageW(picker, WM_KEYDOWN, key, 0);
        SendMessageW(picker, WM_KEYUP, key, 0);
    }
    Pump(fx.Main());
    const SYSTEMTIME after = PickerValue(picker);
    EXPECT_NE(std::tie(before.wHour, before.wMinute, before.wSecond), std::tie(after.wHour, after.wMinute, after.wSecond));
    const CivilTime model = CivilOf(fx.Form().DateTimePicker1.DateTime());
    EXPECT_EQ(model.hour, after.wHour);
    EXPECT_EQ(model.minute, after.wMinute);
    EXPECT_EQ(model.second, after.wSecond);
    EXPECT_EQ(model.day, 5) << "the time picker keeps its own date";
}

struct Delay {
    const wchar_t* hours;
    const wchar_t* minutes;
    const wchar_t* seconds;
    Interval interval;
    friend void PrintTo(const Delay& delay, std::ostream* out) { *out << delay.interval << " ms"; }
};

class TypedDelay : public RealWindow, public ::testing::WithParamInterface<Delay> {};

TEST_P(TypedDelay, TypedFieldsArmTheirDelay) {
    const Delay delay = GetParam();
    fx.ChooseTrigger(1);
    fx.Type("Edit1", delay.hours);
    fx.Type("Edit2", delay.minutes);
    fx.Type("Edit3", delay.seconds);
    EXPECT_EQ(fx.Form().Edit2.Text(), Narrow(delay.minutes));
    fx.Click(fx.Control("Button1"));
    EXPECT_TRUE(fx.dialogs.errors.empty()) << (fx.dialogs.errors.empty() ? "" : fx.dialogs.errors.front());
    EXPECT_TRUE(fx.Form().Timer1.Enabled());
    EXPECT_EQ(fx.Form().Timer1.GetInterval(), delay.interval);
    EXPECT_EQ(fx.window->Label("Label20")->text, L"Countdown Active");
}

INSTANTIATE_TEST_SUITE_P(Fields, TypedDelay,
                         ::testing::Values(Delay{L"1", L"30", L"0", 5'400'000}, Delay{L"1", L"-5", L"0", 3'300'000},
                                           Delay{L"0", L"0", L"$A", 10'000}, Delay{L"0\b2", L" 7", L"+1", 7'621'000}));

TEST_F(RealWindow, AFailingHandlerIsReportedAndTheWindowGoesOn) {
    fx.ChooseTrigger(1);
    fx.Type("Edit1", L"\b");
    EXPECT_EQ(TextOf(fx.Control("Edit1")), L"");
    fx.Click(fx.Control("Button1"));
    ASSERT_EQ(fx.dialogs.errors.size(), 1U);
    EXPECT_EQ(fx.dialogs.errors[0], "'' is not a valid integer value.");
    EXPECT_FALSE(fx.Form().Timer1.Enabled());
    EXPECT_EQ(fx.window->Label("Label20")->text, L"Not Active");
    EXPECT_TRUE(IsWindow(fx.Main()));

    fx.Type("Edit1", L"2");
    fx.Click(fx.Control("Button1"));
    EXPECT_EQ(fx.Form().Timer1.GetInterval(), 7'200'000U);
    EXPECT_EQ(fx.dialogs.errors.size(), 1U);
}

TEST_F(RealWindow, ModelChangesReachTheControls) {
    TForm2& form = fx.Form();
    form.Label23.SetCaption("1:29:59");
    EXPECT_EQ(fx.window->Label("Label23")->text, L"1:29:59");
    EXPECT_GT(fx.window->Label("Label23")->bounds.right - fx.window->Label("Label23")->bounds.left, 0);
    form.Edit2.SetText("42");
    EXPECT_EQ(TextOf(fx.Control("Edit2")), L"42");
    form.RadioButton2.SetChecked(true);
    EXPECT_EQ(SendMessageW(fx.Control("RadioButton2"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(fx.Control("RadioButton1"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    form.Edit3.SetVisible(true);
    EXPECT_TRUE(HasStyle(fx.Control("Edit3"), WS_VISIBLE));
    form.DateTimePicker2.SetDateTime(At(kDay, 6, 7, 8));
    EXPECT_EQ(PickerValue(fx.Control("DateTimePicker2")).wDay, 13);
}

TEST_F(RealWindow, TheDisplayTimerShowsTheTimeLeftOnTheLabel) {
    fx.ChooseTrigger(1);
    fx.Type("Edit3", L"5");
    fx.Click(fx.Control("Button1"));
    testing::PumpFor(fx.Main(), 2'300);
    const std::wstring shown = fx.window->Label("Label23")->text;
    EXPECT_TRUE(shown == L"0:0:4" || shown == L"0:0:3") << Narrow(shown);
}

TEST_F(RealWindow, UserEditsReachTheModel) {
    fx.Click(fx.Control("RadioButton2"));
    EXPECT_TRUE(fx.Form().RadioButton2.Checked());
    EXPECT_FALSE(fx.Form().RadioButton1.Checked());
    fx.ChooseTrigger(1);
    SetWindowTextW(fx.Control("Edit3"), L"12");
    Pump(fx.Main());
    EXPECT_EQ(fx.Form().Edit3.Text(), "12");
}

TEST_F(RealWindow, CancelClosesTheWindowWithNoExitRequest) {
    fx.ChooseTrigger(1);
    fx.Type("Edit3", L"1");
    fx.Click(fx.Control("Button1"));
    ASSERT_TRUE(fx.Form().Timer1.Enabled());
    fx.Click(fx.Control("Button2"));
    EXPECT_EQ(fx.window->Handle(), nullptr);
    EXPECT_FALSE(fx.Form().Timer1.Enabled());
    testing::PumpFor(nullptr, 1'200);
    EXPECT_TRUE(fx.power.requests.empty());
}

TEST_F(RealWindow, TheTitleBarsCloseEndsTheWindow) {
    HWND main = fx.Main();
    SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump(nullptr);
    EXPECT_FALSE(IsWindow(main));
}

// The title bar, Alt+F4 and the end of the session all disarm first.
TEST_F(RealWindow, EveryWayOfClosingDisarmsFirst) {
    struct Way {
        const char* what;
        UINT message;
        WPARAM wParam;
    };
    const Way ways[] = {{"title bar", WM_SYSCOMMAND, SC_CLOSE}, {"end of session", WM_ENDSESSION, TRUE}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        WindowFixture run(vesperon::testing::At(kDay, 12, 0, 0));
        run.ChooseTrigger(1);
        run.Type("Edit3", L"1");
        run.Click(run.Control("Button1"));
        ASSERT_TRUE(run.Form().Timer1.Enabled());
        SendMessageW(run.Main(), way.message, way.wParam, 0);
        EXPECT_FALSE(run.Form().Timer1.Enabled());
        EXPECT_EQ(run.timers.RunningTimers(), 0U);
        testing::PumpFor(nullptr, 1'200);
        EXPECT_TRUE(run.power.requests.empty());
    }
}

TEST_F(RealWindow, TheActionTimerRequestsTheChosenExitAndCloses) {
    fx.Click(fx.Control("RadioButton2"));
    fx.ChooseTrigger(1);
    fx.Type("Edit3", L"1");
    fx.Click(fx.Control("Button1"));
    testing::PumpFor(fx.Main(), 1'500);
    ASSERT_EQ(fx.power.requests.size(), 1U);
    EXPECT_EQ(fx.power.requests[0].value, 0x06U) << "reboot, forced";
    EXPECT_EQ(fx.window->Handle(), nullptr);
}

} // namespace
} // namespace vesperon::win32
