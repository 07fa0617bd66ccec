/*
 * Checks a window built at a given dpi against the layout table: each control's rectangle and font
 * must equal its row scaled to that dpi, and each text must fit the space its kind leaves it.
 * ExpectTheLayoutAt walks every row of layout::Controls(). It checks painted labels through the
 * window's Label records and everything else as child windows. Labels are measured with Measure,
 * which reports the face actually realised, so a fallback font can be told apart. RoomOf finds how
 * far a label may run before the next item on its line, and ExpectFits adds each control kind's
 * padding to the measured caption.
 */
#include "ScaledLayoutChecks.h"

#include "Layout.h"
#include "Win32Text.h"

#include <gtest/gtest.h>

namespace vesperon::win32::testing {
namespace {

using layout::ControlKind;
using layout::Scaled;

// Where a label's line ends: at the nearest control or label to its right
// that shares its line (shown or not: it may be shown later), else at its
// parent's edge. Whether something stands there, a blank must separate them.
struct Room {
    // The limit in scaled pixels of the parent's client area: either the nearest row's scaled left
    // or the edge passed in.
    int right;
    // True only when right came from a row, so the caller must also fit a blank; false while it is
    // still the parent's edge.
    bool neighbour;
};

Room RoomOf(const layout::ControlRow& label, int dpi, int parentEdge) {
    Room room{parentEdge, false};
    for (const layout::ControlRow& row : layout::Controls()) {
        // Only rows under the same parent and strictly to the right count; the label itself is
        // skipped by address.
        if (&row == &label || row.parent != label.parent || row.left <= label.left) continue;
        // Skips rows with no vertical overlap, in design units: a label at top 10 with height 13
        // spans 10 to 22, so a row at top 23 is not on its line.
        if (row.top >= label.top + label.height || row.top + row.height <= label.top) continue;
        // Keeps the nearest: with an edge of 300 and rows at scaled 200 and 150, the room ends at
        // 150 with a neighbour.
        if (Scaled(row.left, dpi) < room.right) room = {Scaled(row.left, dpi), true};
    }
    return room;
}

// The check box or radio circle of a button, and the gap after it.
int MarkWidth(int dpi) {
    return GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(dpi)) + Scaled(4, dpi);
}

void ExpectFits(HWND control, const layout::ControlRow& row, int dpi, std::wstring_view text, int width) {
    const Measured measured = Measure(FontOf(control), text);
    switch (row.kind) {
    case ControlKind::Button:
        // A push button's text needs a margin of 4 scaled units on each side.
        EXPECT_LE(measured.extent.cx + 2 * Scaled(4, dpi), width) << Narrow(text);
        break;
    case ControlKind::RadioButton:
    case ControlKind::RadioGroup: // its items
        EXPECT_LE(MarkWidth(dpi) + measured.extent.cx, width) << Narrow(text);
        break;
    case ControlKind::GroupBox:
        // A group box caption needs 16 scaled units beyond its text.
        EXPECT_LE(measured.extent.cx + Scaled(16, dpi), width) << Narrow(text);
        break;
    // Other kinds have no width rule, but every kind must still fit its line height in the row's
    // scaled height.
    default:
        break;
    }
    EXPECT_LE(measured.lineHeight, Scaled(row.height, dpi)) << Narrow(text);
}

} // namespace

LOGFONTW DescriptionOf(HFONT font) {
    LOGFONTW description{};
    // Copies the font's creation parameters into a LOGFONTW; callers read lfHeight, lfWeight and
    // lfItalic from it.
    GetObjectW(font, sizeof(description), &description);
    return description;
}

Measured Measure(HFONT font, std::wstring_view text) {
    HDC dc = GetDC(nullptr);
    // Measures in a screen DC with the font selected; the previous object is put back before
    // release so the DC is left as it was found.
    HGDIOBJ previous = SelectObject(dc, font);
    Measured measured{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &measured.extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // tmHeight is the line height that callers compare with a row's scaled height.
    measured.lineHeight = metrics.tmHeight;
    wchar_t face[LF_FACESIZE] = {};
    // The face actually selected, which differs from the requested family when that family isn't
    // installed; ExpectTheLayoutAt uses it to choose the row's fallback.
    GetTextFaceW(dc, LF_FACESIZE, face);
    measured.face = face;
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return measured;
}

HFONT FontOf(HWND control) {
    // WM_GETFONT answers with the control's font handle, or null when the control draws with the
    // system font.
    return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
}

void ExpectPlacedAsItsRow(HWND control, const layout::ControlRow& row, int dpi) {
    const RECT area = RectInParent(control);
    EXPECT_EQ(area.left, Scaled(row.left, dpi));
    EXPECT_EQ(area.top, Scaled(row.top, dpi));
    EXPECT_EQ(area.right - area.left, Scaled(row.width, dpi));
    EXPECT_EQ(area.bottom - area.top, Scaled(row.height, dpi));
    // LOGFONT heights are negative to mean character height, so the table's positive size is
    // negated.
    EXPECT_EQ(DescriptionOf(FontOf(control)).lfHeight, -layout::FontHeight(row.font, dpi));
}

// The whole window as it stands, at a dpi.
void ExpectTheLayoutAt(TestProgram& fx, int dpi) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    RECT client{};
    GetClientRect(fx.Main(), &client);
    // The client area, not the outer window, is held to the table's scaled size.
    EXPECT_EQ(client.right, Scaled(layout::kWindow.clientWidth, dpi));
    EXPECT_EQ(client.bottom, Scaled(layout::kWindow.clientHeight, dpi));
    for (const layout::ControlRow& row : layout::Controls()) {
        SCOPED_TRACE(std::string(row.name));
        if (row.kind == ControlKind::Label) {
            // Labels come as records from the window, not as child windows, so they are checked by
            // bounds, font and text.
            const auto label = fx.window->Label(row.name);
            ASSERT_TRUE(label.has_value());
            EXPECT_EQ(label->bounds.left, Scaled(row.left, dpi));
            EXPECT_EQ(label->bounds.top, Scaled(row.top, dpi));
            const LOGFONTW font = DescriptionOf(label->font);
            const Measured measured = Measure(label->font, label->text);
            // The banner is in Kartika where it is installed, else in its fallback.
            const layout::Font& face =
                measured.face == Widen(row.font.family) || row.font.fallback == nullptr ? row.font : *row.font.fallback;
            EXPECT_EQ(font.lfHeight, -layout::FontHeight(face, dpi));
            EXPECT_EQ(font.lfWeight, face.style.bold ? FW_BOLD : FW_NORMAL);
            EXPECT_EQ(font.lfItalic != 0, face.style.italic);
            // A label must be exactly as wide as its measured text.
            EXPECT_EQ(label->bounds.right - label->bounds.left, measured.extent.cx) << "as large as its text";
            EXPECT_LE(measured.lineHeight, Scaled(row.height, dpi));
            // Only a row with a fallback is held to its own box width; every other label is held
            // to the room on its line.
            if (row.font.fallback != nullptr) {
                EXPECT_LE(measured.extent.cx, Scaled(row.width, dpi)) << "the banner fits its box, in " << Narrow(measured.face);
                continue;
            }
            RECT parent{};
            GetClientRect(label->parent, &parent);
            const int edge = parent.right - (row.parent.empty() ? 0 : 1); // the panel's bevel
            const Room room = RoomOf(row, dpi, edge);
            // A text that already ends in a blank needs no extra one.
            const bool endsInBlank = !label->text.empty() && label->text.back() == L' ';
            // Example: text 80 wide at scaled left 10, with a neighbour at 92 and a blank 4 wide,
            // needs 84 and reaches 94, past 92, so the check fails.
            const int needed = measured.extent.cx + (room.neighbour && !endsInBlank ? Measure(label->font, L" ").extent.cx : 0);
            EXPECT_LE(Scaled(row.left, dpi) + needed, room.right)
                << Narrow(label->text) << (room.neighbour ? ", and a blank before what follows" : "");
            continue;
        }
        HWND control = fx.Control(row.name);
        ASSERT_NE(control, nullptr);
        const RECT area = RectInParent(control);
        ExpectPlacedAsItsRow(control, row, dpi);
        // A radio group's items are separate windows; each must end within the group's scaled
        // height and carry the row's font.
        if (row.kind == ControlKind::RadioGroup) {
            for (std::size_t i = 0; i < layout::ItemCount(row); ++i) {
                HWND item = fx.window->ItemHandle(row.name, i);
                const RECT place = RectInParent(item);
                EXPECT_LE(place.bottom, Scaled(row.height, dpi));
                EXPECT_EQ(DescriptionOf(FontOf(item)).lfHeight, -layout::FontHeight(row.font, dpi));
                ExpectFits(item, row, dpi, TextOf(item), place.right - place.left);
            }
        } else if (!row.caption.empty() && row.kind != ControlKind::Edit) {
            ExpectFits(control, row, dpi, TextOf(control), area.right - area.left);
        }
    }
}

} // namespace vesperon::win32::testing
