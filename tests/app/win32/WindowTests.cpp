/*
 * Drives the program's real Win32 window through a WindowFixture in gtest and checks it against
 * the layout table from Layout.h: the frame, each control's place and font, the tab order, the
 * model bindings, the digit filter and the tray icon. Each RealWindow test builds a fresh fixture
 * whose fake clock starts at noon on kDay, so picker values and timer intervals can be checked to
 * the millisecond. Tests act as a user would by sending key, click, notify and tray callback
 * messages, then pump the queue before reading back control state, the form model (fx.Form()) and
 * the fakes that record dialogs, shell calls and power requests. The TabOrder, TypedDelay,
 * DigitFilter and Tray fixtures add their helpers on top of RealWindow.
 */
#include "TestWindow.h"

#include "Layout.h"
#include "CivilTime.h"
#include "Win32Text.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace vesperon::win32 {
namespace {

using layout::ControlKind;
using testing::ClassOf;
using testing::HasStyle;
using testing::PickerValue;
using testing::Pump;
using testing::RectInParent;
using testing::TextOf;
using testing::WindowFixture;

// Day serial with a fractional part: the whole part counts days and the fraction is the time of
// day.
constexpr double kDay = 39460.0; // 13 January 2008

// Adds a time of day to a day serial as a fraction of 86,400,000 ms. For example, At(kDay, 12, 0,
// 0, 250) = 39460 + 43,200,250 / 86,400,000 ≈ 39460.5000029.
double At(double day, int h, int m, int s, int ms = 0) {
    return day + (h * 3'600'000.0 + m * 60'000.0 + s * 1'000.0 + ms) / 86'400'000.0;
}

// Returns the face GDI actually realizes for a font, which differs from the requested family when
// that family is not installed, and optionally fills description with the font's LOGFONT as
// created. The screen DC gets its previous object back before release, so the font is not left
// selected.
std::wstring FaceOf(HFONT font, LOGFONTW* description = nullptr) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    if (description != nullptr) GetObjectW(font, sizeof(*description), description);
    return face;
}

class RealWindow : public ::testing::Test {
protected:
    // Every test of this fixture starts with the fake clock at 12:00:00.250 on kDay.
    RealWindow() : fx(At(kDay, 12, 0, 0, 250)) {}
    WindowFixture fx;
};

// ---- The window and its layout ------------------------------------------

TEST_F(RealWindow, WindowIsTheDesignedFrameAtTheScreenCorner) {
    HWND main = fx.Main();
    EXPECT_EQ(ClassOf(main), L"TForm2");
    EXPECT_EQ(TextOf(main), L"Vesperon");
    RECT outer{};
    GetWindowRect(main, &outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    RECT client{};
    GetClientRect(main, &client);
    // Client size at the default DPI; the DPI test below checks the same values at 1.5 times.
    EXPECT_EQ(client.right, 513);
    EXPECT_EQ(client.bottom, 357);
    EXPECT_TRUE(HasStyle(main, WS_OVERLAPPEDWINDOW)) << "an ordinary sizeable frame";
    EXPECT_EQ(GetMenu(main), nullptr);
    // The class brush holds a system colour index plus one, the Win32 form for system-colour
    // brushes.
    EXPECT_EQ(GetClassLongPtrW(main, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
    EXPECT_NE(SendMessageW(main, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(main, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_TRUE(IsWindowVisible(main));
}

TEST_F(RealWindow, EveryWindowedControlHasItsPlaceCaptionAndState) {
    for (const layout::ControlRow& row : layout::Controls()) {
        // Labels are not windows; they are checked in their own test below.
        if (row.kind == ControlKind::Label) continue;
        SCOPED_TRACE(std::string(row.name));
        HWND control = fx.Control(row.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(GetParent(control), fx.Main());
        const RECT area = RectInParent(control);
        EXPECT_EQ(area.left, row.left);
        EXPECT_EQ(area.top, row.top);
        EXPECT_EQ(area.right - area.left, row.width);
        EXPECT_EQ(area.bottom - area.top, row.height);
        EXPECT_EQ(HasStyle(control, WS_VISIBLE), row.visible);
        // A radio group's own window never takes a tab stop, whatever the table says; focus goes
        // to its items instead.
        EXPECT_EQ(HasStyle(control, WS_TABSTOP), row.tabStop && row.kind != ControlKind::RadioGroup);

        LOGFONTW font{};
        // Checks both the face GDI realizes and the face asked for, then the pixel height of -11
        // at the default DPI.
        EXPECT_EQ(FaceOf(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), &font), L"Tahoma")
            << "only when Wine's Tahoma is installed";
        EXPECT_EQ(std::wstring(font.lfFaceName), L"Tahoma");
        EXPECT_EQ(font.lfHeight, -11);

        switch (row.kind) {
        case ControlKind::Button:
            EXPECT_EQ(ClassOf(control), L"Button");
            EXPECT_EQ(GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
            EXPECT_EQ(TextOf(control), Widen(row.caption));
            break;
        case ControlKind::GroupBox:
            EXPECT_EQ(GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);
            EXPECT_EQ(TextOf(control), L"Select");
            EXPECT_EQ(GetWindow(control, GW_CHILD), nullptr) << "a frame only; the buttons are the window's";
            break;
        case ControlKind::RadioButton:
            EXPECT_EQ(GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK, BS_AUTORADIOBUTTON);
            EXPECT_EQ(TextOf(control), Widen(row.caption));
            EXPECT_EQ(SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED, row.checked);
            break;
        case ControlKind::RadioGroup: {
            EXPECT_EQ(ClassOf(control), L"TRadioGroup");
            // The group's items are child windows of the group, fetched by index.
            HWND first = fx.window->ItemHandle(row.name, 0);
            HWND second = fx.window->ItemHandle(row.name, 1);
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(TextOf(first), L"Set Time");
            EXPECT_EQ(TextOf(second), L"Set Delay");
            const RECT a = RectInParent(first);
            const RECT b = RectInParent(second);
            EXPECT_EQ(a.left, b.left) << "one column";
            // Item one ends at or above item two's top, so the items never overlap; RectInParent
            // is relative to the group here.
            EXPECT_LT(a.bottom, b.top + 1);
            // The second item must fit inside the group's height.
            EXPECT_LE(b.bottom, row.height);
            // Neither trigger is chosen at start; choosing one is what shows a group of fields.
            EXPECT_EQ(SendMessageW(first, BM_GETCHECK, 0, 0), BST_UNCHECKED);
            EXPECT_EQ(SendMessageW(second, BM_GETCHECK, 0, 0), BST_UNCHECKED);
            break;
        }
        case ControlKind::TimePicker:
        case ControlKind::DatePicker: {
            EXPECT_EQ(ClassOf(control), L"SysDateTimePick32");
            const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
            if (row.kind == ControlKind::TimePicker) {
                EXPECT_EQ(style & DTS_TIMEFORMAT, DTS_TIMEFORMAT) << "time of day with spin arrows";
            } else {
                EXPECT_EQ(style & (DTS_UPDOWN | DTS_LONGDATEFORMAT), 0) << "short date, drop-down calendar";
            }
            EXPECT_EQ(style & DTS_SHOWNONE, 0) << "no check box";
            SYSTEMTIME range[2]{};
            // DTM_GETRANGE returns 0 when neither GDTR_MIN nor GDTR_MAX is set.
            EXPECT_EQ(SendMessageW(control, DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)), 0) << "no limits";
            // Both pickers start at the same fixed value from the design, not from the fixture's
            // clock.
            const SYSTEMTIME value = PickerValue(control);
            EXPECT_EQ(value.wYear, 2007);
            EXPECT_EQ(value.wMonth, 10);
            EXPECT_EQ(value.wDay, 5);
            EXPECT_EQ(value.wHour, 20);
            EXPECT_EQ(value.wMinute, 4);
            EXPECT_EQ(value.wSecond, 48);
            break;
        }
        case ControlKind::Edit:
            EXPECT_EQ(ClassOf(control), L"Edit");
            EXPECT_EQ(TextOf(control), L"0");
            // The check accepts 0x7FFFFFFE or more, the values taken here to mean no limit.
            EXPECT_EQ(SendMessageW(control, EM_GETLIMITTEXT, 0, 0) >= 0x7FFFFFFE, true) << "no length limit";
            break;
        case ControlKind::Panel:
            EXPECT_EQ(ClassOf(control), L"TPanel");
            EXPECT_EQ(TextOf(control), L"");
            break;
        case ControlKind::Label:
            break;
        }
    }
}

// Labels are drawn records rather than windows; the window reports each one's parent, bounds, text
// and visibility through Label().
TEST_F(RealWindow, LabelsSitOnTheirParentSizedToTheirText) {
    HDC dc = GetDC(nullptr);
    for (const layout::ControlRow& row : layout::Controls()) {
        if (row.kind != ControlKind::Label) continue;
        SCOPED_TRACE(std::string(row.name));
        const auto label = fx.window->Label(row.name);
        ASSERT_TRUE(label.has_value());
        // An empty parent in the table means the main window.
        EXPECT_EQ(label->parent, row.parent.empty() ? fx.Main() : fx.Control(row.parent));
        EXPECT_EQ(label->bounds.left, row.left);
        EXPECT_EQ(label->bounds.top, row.top);
        EXPECT_EQ(label->text, Widen(row.caption));
        EXPECT_EQ(label->visible, row.visible);

        // The size is the text's in the label's font...
        HFONT font = nullptr;
        // Rebuilds the label's font from the table, so the expected size comes from the same GDI
        // measurement and not from fixed numbers.
        LOGFONTW wanted{};
        wanted.lfHeight = -row.font.heightPx;
        wanted.lfWeight = row.font.style.bold ? FW_BOLD : FW_NORMAL;
        wanted.lfItalic = row.font.style.italic ? TRUE : FALSE;
        wanted.lfCharSet = static_cast<BYTE>(row.font.ansiCharset ? ANSI_CHARSET : DEFAULT_CHARSET);
        const std::wstring family = Widen(row.font.family);
        // lfFaceName was zeroed, so the copy stays terminated as long as the family is shorter
        // than LF_FACESIZE.
        std::copy(family.begin(), family.end(), wanted.lfFaceName);
        font = CreateFontIndirectW(&wanted);
        HGDIOBJ previous = SelectObject(dc, font);
        SIZE extent{};
        GetTextExtentPoint32W(dc, label->text.c_str(), static_cast<int>(label->text.size()), &extent);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        SelectObject(dc, previous);
        DeleteObject(font);
        EXPECT_EQ(label->bounds.right - label->bounds.left, extent.cx);
        // Writes the measured width into the gtest report, so widths can be compared across
        // machines and fonts.
        RecordProperty(std::string(row.name) + "_width", std::to_string(extent.cx));
        EXPECT_EQ(label->bounds.bottom - label->bounds.top, metrics.tmHeight);
        // ...and, where the design font is there, near the table's. (Wine's
        // own Tahoma runs some 5-9 % wider than Windows' Tahoma.)
        if (family == face) {
            // The tolerance is a tenth of the designed width plus 2 px. For example, a 100 px
            // label may measure from 88 to 112.
            EXPECT_NEAR(label->bounds.right - label->bounds.left, row.width, row.width / 10 + 2);
            EXPECT_EQ(label->bounds.bottom - label->bounds.top, row.height);
        }
    }
    ReleaseDC(nullptr, dc);
}

// Builds its own fixture at 144 DPI, 1.5 times the default 96.
TEST(RealWindowDpi, LayoutScalesWithTheScreenSetting) {
    WindowFixture fx(At(kDay, 12, 0, 0), 144);
    RECT client{};
    GetClientRect(fx.Main(), &client);
    // 513 × 1.5 = 769.5 and 357 × 1.5 = 535.5; both come out rounded up, to 770 and 536.
    EXPECT_EQ(client.right, 770);
    EXPECT_EQ(client.bottom, 536);
    const RECT button = RectInParent(fx.Control("Button1"));
    EXPECT_EQ(button.left, 645);
    EXPECT_EQ(button.top, 486);
    EXPECT_EQ(button.right - button.left, 113);
    EXPECT_EQ(button.bottom - button.top, 38);
    const auto label = fx.window->Label("Label9");
    ASSERT_TRUE(label.has_value());
    EXPECT_EQ(label->bounds.left, 264);
    EXPECT_EQ(label->bounds.top, 8);
    LOGFONTW font{};
    FaceOf(reinterpret_cast<HFONT>(SendMessageW(fx.Control("Edit1"), WM_GETFONT, 0, 0)), &font);
    // The 11 px font scales to 16.5, seen here as 17.
    EXPECT_EQ(font.lfHeight, -17);
}

// ---- Tab order -----------------------------------------------------------

class TabOrder : public RealWindow {
protected:
    // Sends one Tab through the window's own keyboard handling and returns the name of the control
    // that holds focus afterwards.
    std::string Press(bool shift) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        // 0x80 is the bit that marks a key as down in the keyboard state array, so the Tab is read
        // as Shift+Tab.
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
        ProcessMessage(fx.Main(), tab);
        Pump(fx.Main());
        // Shift is released again so that later presses and tests begin with it up.
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        return std::string(fx.window->NameOf(GetFocus()));
    }
    // The tab stops the table gives, among the controls now shown.
    std::vector<std::string> Expected() {
        // Only visible tab stops count, because Tab skips the hidden group.
        std::vector<const layout::ControlRow*> rows;
        for (const layout::ControlRow& row : layout::Controls()) {
            if (row.kind != ControlKind::Label && row.tabStop && HasStyle(fx.Control(row.name), WS_VISIBLE)) rows.push_back(&row);
        }
        // Sorted by the table's tabOrder, the order the cycle must follow.
        std::ranges::sort(rows, {}, &layout::ControlRow::tabOrder);
        std::vector<std::string> names;
        for (const auto* row : rows) names.emplace_back(row->name);
        return names;
    }
    void ExpectCycle() {
        const std::vector<std::string> expected = Expected();
        // The radio group's own window takes no focus, so a cycle that starts on it starts on its
        // first item.
        SetFocus(fx.Control(expected.front()) != nullptr && expected.front() != "RadioGroup2"
                     ? fx.Control(expected.front())
                     : fx.window->ItemHandle("RadioGroup2", 0));
        std::vector<std::string> forward{std::string(fx.window->NameOf(GetFocus()))};
        // One press per stop should bring focus back round to the first stop.
        for (std::size_t i = 0; i < expected.size(); ++i) forward.push_back(Press(false));
        std::vector<std::string> wanted = expected;
        wanted.push_back(expected.front());
        EXPECT_EQ(forward, wanted) << "Tab";
        // Shift+Tab starts where Tab ended and should retrace the same stops in reverse.
        std::vector<std::string> backward{forward.back()};
        for (std::size_t i = 0; i < expected.size(); ++i) backward.push_back(Press(true));
        std::ranges::reverse(wanted);
        EXPECT_EQ(backward, wanted) << "Shift+Tab";
    }
};

TEST_F(TabOrder, ControlsStackInTheTablesTabOrder) {
    std::vector<std::string> stacked;
    // Walks the main window's children in z-order. Win32 tab navigation visits siblings in that
    // order, so it must match the table's tabOrder.
    for (HWND child = GetWindow(fx.Main(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        stacked.emplace_back(fx.window->NameOf(child));
    }
    std::vector<const layout::ControlRow*> rows;
    for (const layout::ControlRow& row : layout::Controls()) {
        // Every control that is a window counts here, shown or hidden.
        if (row.kind != ControlKind::Label) rows.push_back(&row);
    }
    std::ranges::sort(rows, {}, &layout::ControlRow::tabOrder);
    std::vector<std::string> wanted;
    for (const auto* row : rows) wanted.emplace_back(row->name);
    EXPECT_EQ(stacked, wanted);
}

TEST_F(TabOrder, FocusStartsOnTheFirstTabStop) {
    // Right after creation, focus lands on the first tab stop.
    EXPECT_EQ(fx.window->NameOf(GetFocus()), "RadioButton1");
}

TEST_F(TabOrder, TabAndShiftTabFollowTheTableWithNoTrigger) {
    ExpectCycle();
}

TEST_F(TabOrder, TabAndShiftTabFollowTheTableWithTheDelayGroup) {
    // Index 1 is the delay trigger and shows the three fields; index 0 shows the pickers.
    fx.ChooseTrigger(1);
    ExpectCycle();
}

TEST_F(TabOrder, TabAndShiftTabFollowTheTableWithTheTimeGroup) {
    fx.ChooseTrigger(0);
    ExpectCycle();
}

// ---- Bindings --------------------------------------------------------------

TEST_F(RealWindow, ChoosingTheTriggerSwitchesTheGroupsAndFillsThePickers) {
    const char* timeGroup[] = {"DateTimePicker1", "DateTimePicker2"};
    const char* delayGroup[] = {"Edit1", "Edit2", "Edit3"};
    // The clock moves three days on, to 13:14:15.678, so the picker values below show where they
    // came from.
    fx.clock.Set(At(kDay + 3, 13, 14, 15, 678));
    fx.ChooseTrigger(1);
    EXPECT_EQ(fx.Form().RadioGroup2.ItemIndex(), 1);
    for (const char* name : delayGroup) EXPECT_TRUE(HasStyle(fx.Control(name), WS_VISIBLE)) << name;
    for (const char* name : timeGroup) EXPECT_FALSE(HasStyle(fx.Control(name), WS_VISIBLE)) << name;
    for (const char* name : {"Label5", "Label6", "Label7", "Label8"}) EXPECT_TRUE(fx.window->Label(name)->visible) << name;
    // Label4 belongs to the time group and hides with it.
    EXPECT_FALSE(fx.window->Label("Label4")->visible);

    fx.ChooseTrigger(0);
    EXPECT_EQ(fx.Form().RadioGroup2.ItemIndex(), 0);
    for (const char* name : timeGroup) EXPECT_TRUE(HasStyle(fx.Control(name), WS_VISIBLE)) << name;
    for (const char* name : delayGroup) EXPECT_FALSE(HasStyle(fx.Control(name), WS_VISIBLE)) << name;
    EXPECT_TRUE(fx.window->Label("Label4")->visible);
    EXPECT_FALSE(fx.window->Label("Label5")->visible);
    // Choosing through the fixture also checks the first item's button.
    EXPECT_EQ(SendMessageW(fx.window->ItemHandle("RadioGroup2", 0), BM_GETCHECK, 0, 0), BST_CHECKED);

    // The time picker shows now's time of day to the second, on its own date;
    // the date picker shows now's date.
    const SYSTEMTIME time = PickerValue(fx.Control("DateTimePicker1"));
    // The time picker shows 13:14:15 with the .678 dropped, and keeps day 5 from its design value.
    EXPECT_EQ(time.wHour, 13);
    EXPECT_EQ(time.wMinute, 14);
    EXPECT_EQ(time.wSecond, 15);
    EXPECT_EQ(time.wMilliseconds, 0);
    EXPECT_EQ(time.wDay, 5);
    const SYSTEMTIME date = PickerValue(fx.Control("DateTimePicker2"));
    // kDay + 3 is 16 January 2008.
    EXPECT_EQ(date.wYear, 2008);
    EXPECT_EQ(date.wMonth, 1);
    EXPECT_EQ(date.wDay, 16);
}

TEST_F(RealWindow, ChoosingTheSameItemAgainIsNoChoice) {
    fx.ChooseTrigger(0);
    // The picker is set by hand to 01:02:03 and the clock moves to 05:00. Choosing the already
    // chosen item again must not refill the picker from the clock, so hour 1 stays.
    fx.Form().DateTimePicker1.SetDateTime(At(kDay, 1, 2, 3));
    fx.clock.Set(At(kDay, 5, 0, 0));
    fx.ChooseTrigger(0);
    EXPECT_EQ(PickerValue(fx.Control("DateTimePicker1")).wHour, 1);
}

// The user sets a picker: the control changes and tells its parent.
void Pick(WindowFixture& fx, const char* name, SYSTEMTIME value) {
    // Sets the control directly, then sends the DTN_DATETIMECHANGE notification that a user's edit
    // would raise, so the window's WM_NOTIFY handling updates the model.
    HWND picker = fx.Control(name);
    SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
    NMDATETIMECHANGE change{};
    change.nmhdr.hwndFrom = picker;
    // The notification is keyed by the control id the window gave the picker.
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
    // 39360 is kDay minus 100, the time picker's own date of 5 October 2007; the 1999 written to
    // the control is not taken.
    EXPECT_NEAR(fx.Form().DateTimePicker1.DateTime(), At(39360, 13, 30, 0), 1e-9);

    fx.Click(fx.Control("Button1"));
    EXPECT_TRUE(fx.Form().Timer1.Enabled());
    // From 12:00 on the 13th to 13:30 on the 14th is 24 h plus 1.5 h, so 86,400,000 + 5,400,000
    // ms, within 1 ms.
    EXPECT_NEAR(fx.Form().Timer1.GetInterval(), 86'400'000 + 5'400'000, 1);
    EXPECT_EQ(fx.window->Label("Label20")->text, L"Time Active");
}

TEST_F(RealWindow, ThePickersOwnKeysEditTheShownPart) {
    fx.ChooseTrigger(0);
    HWND picker = fx.Control("DateTimePicker1");
    SetFocus(picker);
    const SYSTEMTIME before = PickerValue(picker);
    // Right moves to the next part of the shown time and Up raises it, so at least one of hour,
    // minute or second must change.
    for (WPARAM key : {WPARAM{VK_RIGHT}, WPARAM{VK_UP}}) {
        SendMessageW(picker, WM_KEYDOWN, key, 0);
        SendMessageW(picker, WM_KEYUP, key, 0);
    }
    Pump(fx.Main());
    const SYSTEMTIME after = PickerValue(picker);
    EXPECT_NE(std::tie(before.wHour, before.wMinute, before.wSecond), std::tie(after.wHour, after.wMinute, after.wSecond));
    // The change must reach the model through the window's handling, not only the control.
    const CivilTime model = CivilOf(fx.Form().DateTimePicker1.DateTime());
    EXPECT_EQ(model.hour, after.wHour);
    EXPECT_EQ(model.minute, after.wMinute);
    EXPECT_EQ(model.second, after.wSecond);
    EXPECT_EQ(model.day, 5) << "the time picker keeps its own date";
}

// One row of typed hours, minutes and seconds, with the interval in ms that Button1 must arm from
// them.
struct Delay {
    const wchar_t* hours;
    const wchar_t* minutes;
    const wchar_t* seconds;
    Interval interval;
    // Prints only the interval in gtest's parameter output.
    friend void PrintTo(const Delay& delay, std::ostream* out) { *out << delay.interval << " ms"; }
};

class TypedDelay : public RealWindow, public ::testing::WithParamInterface<Delay> {};

TEST_P(TypedDelay, TypedFieldsArmTheirDelay) {
    const Delay delay = GetParam();
    fx.ChooseTrigger(1);
    fx.Type("Edit1", delay.hours);
    fx.Type("Edit2", delay.minutes);
    fx.Type("Edit3", delay.seconds);
    // The minutes field's text reaches the model exactly as typed, sign and blanks included.
    EXPECT_EQ(fx.Form().Edit2.Text(), Narrow(delay.minutes));
    fx.Click(fx.Control("Button1"));
    // The first error dialog text, if any, is shown in the failure message.
    EXPECT_TRUE(fx.dialogs.errors.empty()) << (fx.dialogs.errors.empty() ? "" : fx.dialogs.errors.front());
    EXPECT_TRUE(fx.Form().Timer1.Enabled());
    EXPECT_EQ(fx.Form().Timer1.GetInterval(), delay.interval);
    EXPECT_EQ(fx.window->Label("Label20")->text, L"Countdown Active");
}

// 1 h 30 m gives 5,400,000; 1 h − 5 m gives 3,300,000; "$A" seconds with no hours or minutes gives
// 10,000; and "0\b2", " 7", "+1" give 2 h 7 m 1 s = 7,621,000, the backspace removing the typed 0.
INSTANTIATE_TEST_SUITE_P(Fields, TypedDelay,
                         ::testing::Values(Delay{L"1", L"30", L"0", 5'400'000}, Delay{L"1", L"-5", L"0", 3'300'000},
                                           Delay{L"0", L"0", L"$A", 10'000}, Delay{L"0\b2", L" 7", L"+1", 7'621'000}));

TEST_F(RealWindow, AFailingHandlerIsReportedAndTheWindowGoesOn) {
    fx.ChooseTrigger(1);
    // A lone backspace empties the hours field.
    fx.Type("Edit1", L"\b");
    EXPECT_EQ(TextOf(fx.Control("Edit1")), L"");
    fx.Click(fx.Control("Button1"));
    ASSERT_EQ(fx.dialogs.errors.size(), 1U);
    // The empty field fails to convert. The error goes to the dialog fake, and the timer stays
    // off.
    EXPECT_EQ(fx.dialogs.errors[0], "'' is not a valid integer value.");
    EXPECT_FALSE(fx.Form().Timer1.Enabled());
    EXPECT_EQ(fx.window->Label("Label20")->text, L"Not Active");
    EXPECT_TRUE(IsWindow(fx.Main()));

    fx.Type("Edit1", L"2");
    fx.Click(fx.Control("Button1"));
    // Once the field holds 2, the same button arms 2 h = 7,200,000 ms with no further error.
    EXPECT_EQ(fx.Form().Timer1.GetInterval(), 7'200'000U);
    EXPECT_EQ(fx.dialogs.errors.size(), 1U);
}

TEST_F(RealWindow, ModelChangesReachTheControls) {
    TForm2& form = fx.Form();
    // Setting the model's caption updates the label's text and gives it a non-zero width.
    form.Label23.SetCaption("1:29:59");
    EXPECT_EQ(fx.window->Label("Label23")->text, L"1:29:59");
    EXPECT_GT(fx.window->Label("Label23")->bounds.right - fx.window->Label("Label23")->bounds.left, 0);
    form.Edit2.SetText("42");
    EXPECT_EQ(TextOf(fx.Control("Edit2")), L"42");
    // Checking RadioButton2 in the model also unchecks RadioButton1 among the controls.
    form.RadioButton2.SetChecked(true);
    EXPECT_EQ(SendMessageW(fx.Control("RadioButton2"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(fx.Control("RadioButton1"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    form.Edit3.SetVisible(true);
    EXPECT_TRUE(HasStyle(fx.Control("Edit3"), WS_VISIBLE));
    form.DateTimePicker2.SetDateTime(At(kDay, 6, 7, 8));
    // 06:07:08 on kDay shows as 13 January.
    EXPECT_EQ(PickerValue(fx.Control("DateTimePicker2")).wDay, 13);
}

TEST_F(RealWindow, TheDisplayTimerShowsTheTimeLeftOnTheLabel) {
    fx.ChooseTrigger(1);
    fx.Type("Edit3", L"5");
    fx.Click(fx.Control("Button1"));
    // After 2.3 s of a 5 s countdown, 2.7 s remain. Depending on tick timing, the label reads
    // 0:0:4 or 0:0:3, as h:m:s without padding.
    testing::PumpFor(fx.Main(), 2'300);
    const std::wstring shown = fx.window->Label("Label23")->text;
    EXPECT_TRUE(shown == L"0:0:4" || shown == L"0:0:3") << Narrow(shown);
}

TEST_F(RealWindow, UserEditsReachTheModel) {
    // A click on the control updates the Checked state of both buttons in the model.
    fx.Click(fx.Control("RadioButton2"));
    EXPECT_TRUE(fx.Form().RadioButton2.Checked());
    EXPECT_FALSE(fx.Form().RadioButton1.Checked());
    fx.ChooseTrigger(1);
    // Text set straight on the control, then pumped, reaches the model's Edit3.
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
    // Button2 destroys the window, which clears its handle, and stops the armed timer.
    EXPECT_EQ(fx.window->Handle(), nullptr);
    EXPECT_FALSE(fx.Form().Timer1.Enabled());
    // 1.2 s outlasts the 1 s delay, so a timer still running would have made a request.
    testing::PumpFor(nullptr, 1'200);
    EXPECT_TRUE(fx.power.requests.empty());
}

TEST_F(RealWindow, TheTitleBarsCloseEndsTheWindow) {
    HWND main = fx.Main();
    // The same close a title bar sends. Pumping is done with no window given, since the main
    // window does not survive it.
    SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump(nullptr);
    EXPECT_FALSE(IsWindow(main));
}

TEST_F(RealWindow, TheActionTimerRequestsTheChosenExitAndCloses) {
    // RadioButton2 chooses the exit that is requested as kRestartFlags.
    fx.Click(fx.Control("RadioButton2"));
    fx.ChooseTrigger(1);
    fx.Type("Edit3", L"1");
    fx.Click(fx.Control("Button1"));
    // 1.5 s outlasts the 1 s delay: exactly one request is made, and the window closes.
    testing::PumpFor(fx.Main(), 1'500);
    ASSERT_EQ(fx.power.requests.size(), 1U);
    EXPECT_EQ(fx.power.requests[0], kRestartFlags);
    EXPECT_EQ(fx.window->Handle(), nullptr);
}

// ---- The digit filter ----------------------------------------------------

struct Keystroke {
    // Names the case in gtest's output and in the test name.
    const char* what;
    wchar_t key;
    const wchar_t* text; // the field afterwards; it held "0", all selected
    bool refused;
    friend void PrintTo(const Keystroke& stroke, std::ostream* out) { *out << stroke.what; }
};

class DigitFilter : public RealWindow, public ::testing::WithParamInterface<Keystroke> {
protected:
    // Each case starts with the delay group shown, so Edit1 is visible.
    void SetUp() override {
        fx.ChooseTrigger(1);
        // Something to paste, so a paste that got through would show.
        if (OpenClipboard(fx.Main())) {
            EmptyClipboard();
            // sizeof(L"99") covers three wide characters including the terminator, which copy_n
            // copies too.
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(L"99"));
            std::copy_n(L"99", 3, static_cast<wchar_t*>(GlobalLock(memory)));
            GlobalUnlock(memory);
            SetClipboardData(CF_UNICODETEXT, memory);
            CloseClipboard();
        }
    }
};

TEST_P(DigitFilter, TheHoursFieldTakesDigitsAndBackspaceOnly) {
    const Keystroke stroke = GetParam();
    // Types one character into the hours field, which starts as "0".
    fx.Type("Edit1", std::wstring(1, stroke.key));
    EXPECT_EQ(TextOf(fx.Control("Edit1")), stroke.text);
    if (stroke.refused) {
        // A refused key gives exactly one message dialog with this text and no error.
        EXPECT_EQ(fx.dialogs.messages, std::vector<std::string>{"Only AlphaNumerical input!"});
    } else {
        EXPECT_TRUE(fx.dialogs.messages.empty());
    }
    EXPECT_TRUE(fx.dialogs.errors.empty());
}

// Each case is named by its what field, which must be unique and hold only letters, digits and
// underscores. Ctrl+V is refused, so the clipboard's 99 never appears, and the non-ASCII digit is
// refused as well: only '0' to '9' and backspace pass.
INSTANTIATE_TEST_SUITE_P(
    Keys, DigitFilter,
    ::testing::Values(Keystroke{"digit", L'7', L"7", false}, Keystroke{"zero", L'0', L"0", false},
                      Keystroke{"nine", L'9', L"9", false}, Keystroke{"backspace", L'\b', L"", false},
                      Keystroke{"letter", L'a', L"0", true}, Keystroke{"blank", L' ', L"0", true},
                      Keystroke{"minus", L'-', L"0", true}, Keystroke{"enter", L'\r', L"0", true},
                      Keystroke{"escape", 0x1B, L"0", true}, Keystroke{"ctrl_v", 0x16, L"0", true},
                      Keystroke{"arabic_digit", 0x0663, L"0", true}),
    [](const auto& test) { return std::string(test.param.what); });

TEST_F(RealWindow, OnlyTheHoursFieldIsFiltered) {
    fx.ChooseTrigger(1);
    fx.Type("Edit2", L"a");
    fx.Type("Edit3", L"-");
    // Minutes and seconds take any key, with no message.
    EXPECT_EQ(TextOf(fx.Control("Edit2")), L"a");
    EXPECT_EQ(TextOf(fx.Control("Edit3")), L"-");
    EXPECT_TRUE(fx.dialogs.messages.empty());
}

// Enter and Escape reach the field through the window's keyboard
// interface instead of pressing a button or closing the window.
TEST_F(RealWindow, EnterAndEscapeReachTheFilterThroughTheKeyboardInterface) {
    fx.ChooseTrigger(1);
    HWND edit = fx.Control("Edit1");
    SetFocus(edit);
    for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
        MSG down{edit, WM_KEYDOWN, key, 0, 0, {}};
        // ProcessMessage gives the window's keyboard interface the first look at the key, the path
        // on which Enter would press a default button and Escape would close.
        ProcessMessage(fx.Main(), down);
        Pump(fx.Main());
    }
    // Each key was refused by the filter once; neither pressed Button1 nor closed the window.
    EXPECT_EQ(fx.dialogs.messages.size(), 2U);
    EXPECT_EQ(TextOf(edit), L"0");
    EXPECT_TRUE(IsWindow(fx.Main()));
    EXPECT_FALSE(fx.Form().Timer1.Enabled());
}

// ---- The tray icon ---------------------------------------------------------

class Tray : public RealWindow {
protected:
    // Sends each mouse message the way the shell reports tray activity: the callback message on
    // the tray window, the icon id in wParam and the mouse message in lParam. It then pumps once.
    void Mouse(std::initializer_list<UINT> messages) {
        for (UINT message : messages) {
            SendMessageW(fx.window->TrayHandle(), TrayIcon::kCallbackMessage, TrayIcon::kIconId, message);
        }
        Pump(fx.Main());
    }
};

TEST_F(Tray, TheIconIsAddedWithItsHintAndIcon) {
    ASSERT_EQ(fx.shell.Adds(), 1U);
    // The first recorded shell call is the add made when the window was created.
    const auto& add = fx.shell.calls.front();
    EXPECT_EQ(add.id, TrayIcon::kIconId);
    EXPECT_EQ(add.window, fx.window->TrayHandle());
    EXPECT_EQ(add.tip, L"Vesperon");
    EXPECT_TRUE(add.hasIcon);
    EXPECT_EQ(add.flags & NIF_GUID, 0U) << "identified by its id";
    EXPECT_EQ(add.flags & (NIF_MESSAGE | NIF_ICON | NIF_TIP), static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(add.callbackMessage, TrayIcon::kCallbackMessage);
}

TEST_F(Tray, AClickHidesTheWindowAndTheNextShowsItInFront) {
    Mouse({WM_LBUTTONDOWN, WM_LBUTTONUP});
    EXPECT_FALSE(IsWindowVisible(fx.Main()));
    // Timer2 keeps running while the window is hidden.
    EXPECT_TRUE(fx.Form().Timer2.Enabled()) << "hiding stops no timer";
    Mouse({WM_LBUTTONDOWN, WM_LBUTTONUP});
    EXPECT_TRUE(IsWindowVisible(fx.Main()));
    // Showing the window again also brings it to the foreground.
    EXPECT_EQ(GetForegroundWindow(), fx.Main());
}

TEST_F(Tray, ADoubleClickTogglesOnce) {
    // The double-click's extra button-up toggles nothing, so each sequence toggles once.
    Mouse({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});
    EXPECT_FALSE(IsWindowVisible(fx.Main()));
    Mouse({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});
    EXPECT_TRUE(IsWindowVisible(fx.Main()));
}

TEST_F(Tray, OtherMouseActionsDoNothing) {
    // Includes a lone left button-up with no button-down before it, which does not toggle either.
    Mouse({WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEMOVE, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_LBUTTONUP, WM_CONTEXTMENU});
    EXPECT_TRUE(IsWindowVisible(fx.Main()));
    // Only the first add is recorded; no modify or delete follows.
    EXPECT_EQ(fx.shell.calls.size(), 1U);
}

TEST_F(Tray, TheIconReturnsWhenTheTaskbarIsCreatedAgain) {
    // A broadcast of the registered taskbar-created message, as the shell sends when the taskbar
    // restarts, makes the window add its icon again.
    SendMessageW(HWND_BROADCAST, fx.window->TaskbarCreatedMessage(), 0, 0);
    Pump(fx.Main());
    EXPECT_EQ(fx.shell.Adds(), 2U);
    EXPECT_EQ(fx.shell.calls.back().tip, L"Vesperon");

    // A refusal then goes unreported, and the program goes on.
    fx.shell.refuseAdd = true;
    // Sent straight to the tray window this time; the fake refuses the add, and it is still
    // counted.
    SendMessageW(fx.window->TrayHandle(), fx.window->TaskbarCreatedMessage(), 0, 0);
    Pump(fx.Main());
    EXPECT_EQ(fx.shell.Adds(), 3U);
    EXPECT_TRUE(fx.dialogs.errors.empty());
    EXPECT_TRUE(IsWindow(fx.Main()));
}

TEST_F(Tray, TheIconGoesWithTheWindow) {
    // Destroying the window object removes the icon: the last shell call is a delete for the same
    // id.
    fx.window.reset();
    ASSERT_FALSE(fx.shell.calls.empty());
    EXPECT_EQ(fx.shell.calls.back().message, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(fx.shell.calls.back().id, TrayIcon::kIconId);
}

} // namespace
} // namespace vesperon::win32
