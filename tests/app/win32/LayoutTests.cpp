/*
 * Checks the real main window against the layout table row by row: the frame's class, size and
 * background, then each windowed control's place, styles, font and first value, then each label's
 * parent, bounds and text, and finally how the layout scales at 144 dpi. Labels are not windows,
 * so they are read through the window's Label lookup, while windowed controls are found by name
 * and measured with Win32 calls. FaceOf is the shared helper for the font checks: it reports which
 * face a font really resolves to, which can differ from the face that was asked for.
 */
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

using layout::ControlKind;
using testing::ClassOf;
using testing::HasStyle;
using testing::PickerValue;
using testing::RectInParent;
using testing::TextOf;
using testing::RealWindow;
using testing::kDay;
using testing::WindowFixture;
using vesperon::testing::At;

// Selects the font into a screen DC so GetTextFaceW names the face the font mapper actually chose,
// then puts the previous object back before the DC is released. The optional description is filled
// by GetObjectW with the logical font as it was created, so it holds the requested face, not the
// matched one.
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
    EXPECT_EQ(client.right, 513);
    EXPECT_EQ(client.bottom, 357);
    EXPECT_TRUE(HasStyle(main, WS_OVERLAPPEDWINDOW)) << "an ordinary sizeable frame";
    EXPECT_EQ(GetMenu(main), nullptr);
    // The class brush is a system colour index plus one, the Win32 convention for using a system
    // colour as a class background.
    EXPECT_EQ(GetClassLongPtrW(main, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
    EXPECT_NE(SendMessageW(main, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(main, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_TRUE(IsWindowVisible(main));
}

TEST_F(RealWindow, EveryWindowedControlHasItsPlaceCaptionAndState) {
    for (const layout::ControlRow& row : layout::Controls()) {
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
        // A radio group row may be marked as a tab stop in the table, but its own window is
        // expected to have no WS_TABSTOP.
        EXPECT_EQ(HasStyle(control, WS_TABSTOP), row.tabStop && row.kind != ControlKind::RadioGroup);

        LOGFONTW font{};
        // FaceOf checks the face that was really matched, and lfFaceName checks the one requested;
        // both must be Tahoma. The lfHeight of -11 is a character height in pixels: 8 points at 96
        // dpi is 8 × 96 / 72 ≈ 10.7, which rounds to 11.
        EXPECT_EQ(FaceOf(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), &font), L"Tahoma")
            << "only when Wine's Tahoma is installed";
        EXPECT_EQ(std::wstring(font.lfFaceName), L"Tahoma");
        EXPECT_EQ(font.lfHeight, -11);

        switch (row.kind) {
        case ControlKind::Button:
            EXPECT_EQ(ClassOf(control), L"Button");
            // BS_TYPEMASK keeps only the button-type bits, so flags such as WS_TABSTOP do not
            // affect the comparison.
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
            HWND first = fx.window->ItemHandle(row.name, 0);
            HWND second = fx.window->ItemHandle(row.name, 1);
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(TextOf(first), L"Set Time");
            EXPECT_EQ(TextOf(second), L"Set Delay");
            const RECT a = RectInParent(first);
            const RECT b = RectInParent(second);
            EXPECT_EQ(a.left, b.left) << "one column";
            // a.bottom < b.top + 1 is the same as a.bottom <= b.top, so the first item ends at or
            // above the top of the second and they do not overlap.
            EXPECT_LT(a.bottom, b.top + 1);
            EXPECT_LE(b.bottom, row.height);
            EXPECT_EQ(SendMessageW(first, BM_GETCHECK, 0, 0), BST_UNCHECKED);
            EXPECT_EQ(SendMessageW(second, BM_GETCHECK, 0, 0), BST_UNCHECKED);
            break;
        }
        case ControlKind::TimePicker:
        case ControlKind::DatePicker: {
            EXPECT_EQ(ClassOf(control), L"SysDateTimePick32");
            const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
            if (row.kind == ControlKind::TimePicker) {
                // DTS_TIMEFORMAT contains the DTS_UPDOWN bit, so testing the whole mask checks for
                // both the time format and the spin arrows.
                EXPECT_EQ(style & DTS_TIMEFORMAT, DTS_TIMEFORMAT) << "time of day with spin arrows";
            } else {
                // If neither the up-down bit nor the long-date bit is set, the picker is a
                // short-date picker with the drop-down calendar.
                EXPECT_EQ(style & (DTS_UPDOWN | DTS_LONGDATEFORMAT), 0) << "short date, drop-down calendar";
            }
            EXPECT_EQ(style & DTS_SHOWNONE, 0) << "no check box";
            SYSTEMTIME range[2]{};
            // DTM_GETRANGE returns GDTR_MIN and GDTR_MAX flags for the bounds that are set, so 0
            // means the picker has neither bound.
            EXPECT_EQ(SendMessageW(control, DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)), 0) << "no limits";
            // Time pickers and date pickers start at the same fixed moment, so all six fields are
            // compared for both kinds.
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

TEST_F(RealWindow, LabelsSitOnTheirParentSizedToTheirText) {
    HDC dc = GetDC(nullptr);
    for (const layout::ControlRow& row : layout::Controls()) {
        if (row.kind != ControlKind::Label) continue;
        SCOPED_TRACE(std::string(row.name));
        const auto label = fx.window->Label(row.name);
        ASSERT_TRUE(label.has_value());
        // A row with an empty parent name belongs to the main window; any other row sits on the
        // panel it names.
        EXPECT_EQ(label->parent, row.parent.empty() ? fx.Main() : fx.Control(row.parent));
        EXPECT_EQ(label->bounds.left, row.left);
        EXPECT_EQ(label->bounds.top, row.top);
        EXPECT_EQ(label->text, Widen(row.caption));
        EXPECT_EQ(label->visible, row.visible);

        // The size is the text's in the label's font (the banner's
        // fallback where Kartika is missing)...
        const auto created = [](const layout::Font& from) {
            LOGFONTW wanted{};
            wanted.lfHeight = -from.heightPx;
            wanted.lfWeight = from.style.bold ? FW_BOLD : FW_NORMAL;
            wanted.lfItalic = from.style.italic ? TRUE : FALSE;
            wanted.lfCharSet = static_cast<BYTE>(from.ansiCharset ? ANSI_CHARSET : DEFAULT_CHARSET);
            const std::wstring family = Widen(from.family);
            std::copy(family.begin(), family.end(), wanted.lfFaceName);
            return CreateFontIndirectW(&wanted);
        };
        // Creates the font once just to see whether its family exists here: a resolved face that
        // differs from the family means the family is missing.
        HFONT asked = created(row.font);
        const bool missing = FaceOf(asked) != Widen(row.font.family);
        DeleteObject(asked);
        // The fallback is used only when the family is missing and the row defines a fallback;
        // otherwise the text is measured in the font as designed, even if the system substituted
        // another face.
        const layout::Font& drawnIn = row.font.fallback != nullptr && missing ? *row.font.fallback : row.font;
        const std::wstring family = Widen(drawnIn.family);
        HFONT font = created(drawnIn);
        HGDIOBJ previous = SelectObject(dc, font);
        SIZE extent{};
        GetTextExtentPoint32W(dc, label->text.c_str(), static_cast<int>(label->text.size()), &extent);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        SelectObject(dc, previous);
        DeleteObject(font);
        // The label must be exactly as wide as GetTextExtentPoint32W measures its whole text, and
        // exactly as tall as tmHeight, in the font it is drawn in.
        EXPECT_EQ(label->bounds.right - label->bounds.left, extent.cx);
        // Writes the measured width into the test report, so widths from different machines can be
        // compared.
        RecordProperty(std::string(row.name) + "_width", std::to_string(extent.cx));
        EXPECT_EQ(label->bounds.bottom - label->bounds.top, metrics.tmHeight);
        // ...and, where the design font is there, near the table's. (Wine's
        // own Tahoma runs some 5-9 % wider than Windows' Tahoma.)
        if (family == face && &drawnIn == &row.font) {
            EXPECT_NEAR(label->bounds.right - label->bounds.left, row.width, row.width / 10 + 2);
            EXPECT_EQ(label->bounds.bottom - label->bounds.top, row.height);
        }
    }
    ReleaseDC(nullptr, dc);
}

TEST(RealWindowDpi, LayoutScalesWithTheScreenSetting) {
    WindowFixture fx(At(kDay, 12, 0, 0), 144);
    RECT client{};
    GetClientRect(fx.Main(), &client);
    // 144 dpi is 1.5 times 96, so the 513 × 357 client area from the 96 dpi test becomes 769.5 ×
    // 535.5, rounded here to 770 × 536.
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
    EXPECT_EQ(font.lfHeight, -16) << "8 points at 144 dpi";
}

} // namespace
} // namespace vesperon::win32
