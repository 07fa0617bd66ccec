// The window at 100, 125, 150 and 200 %: made at that scale, and moved to
// it by a change of scale while it runs (WM_DPICHANGED, as Windows sends
// it to a program aware of each monitor's scale). Every place is the
// design's scaled and rounded once, every font its size so scaled, and
// every text fits: a label up to what stands next on its line, a button's
// caption inside the button.
#include "CountdownFixture.h"
#include "FontCache.h"
#include "TestWindow.h"

#include "Layout.h"
#include "Moments.h"
#include "Win32Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vesperon::win32 {
namespace {

using layout::ControlKind;
using layout::Scaled;
using testing::RectInParent;
using testing::TextOf;
using vesperon::testing::At;

constexpr int kDpis[] = {96, 120, 144, 192};

LOGFONTW DescriptionOf(HFONT font) {
    LOGFONTW description{};
    GetObjectW(font, sizeof(description), &description);
    return description;
}

struct Measured {
    SIZE extent;
    int lineHeight;
    std::wstring face;
};

Measured Measure(HFONT font, std::wstring_view text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    Measured measured{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &measured.extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    measured.lineHeight = metrics.tmHeight;
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    measured.face = face;
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return measured;
}

HFONT FontOf(HWND control) {
    return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
}

// Where a label's line ends: at the nearest control or label to its right
// that shares its line (shown or not: it may be shown later), else at its
// parent's edge. Whether something stands there, a blank must separate them.
struct Room {
    int right;
    bool neighbour;
};

Room RoomOf(const layout::ControlRow& label, int dpi, int parentEdge) {
    Room room{parentEdge, false};
    for (const layout::ControlRow& row : layout::Controls()) {
        if (&row == &label || row.parent != label.parent || row.left <= label.left) continue;
        if (row.top >= label.top + label.height || row.top + row.height <= label.top) continue;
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
        EXPECT_LE(measured.extent.cx + 2 * Scaled(4, dpi), width) << Narrow(text);
        break;
    case ControlKind::RadioButton:
    case ControlKind::RadioGroup: // its items
        EXPECT_LE(MarkWidth(dpi) + measured.extent.cx, width) << Narrow(text);
        break;
    case ControlKind::GroupBox:
        EXPECT_LE(measured.extent.cx + Scaled(16, dpi), width) << Narrow(text);
        break;
    default:
        break;
    }
    EXPECT_LE(measured.lineHeight, Scaled(row.height, dpi)) << Narrow(text);
}

// The whole window as it stands, at a dpi.
void ExpectTheLayoutAt(testing::TestProgram& fx, int dpi) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    RECT client{};
    GetClientRect(fx.Main(), &client);
    EXPECT_EQ(client.right, Scaled(layout::kWindow.clientWidth, dpi));
    EXPECT_EQ(client.bottom, Scaled(layout::kWindow.clientHeight, dpi));
    for (const layout::ControlRow& row : layout::Controls()) {
        SCOPED_TRACE(std::string(row.name));
        if (row.kind == ControlKind::Label) {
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
            EXPECT_EQ(label->bounds.right - label->bounds.left, measured.extent.cx) << "as large as its text";
            EXPECT_LE(measured.lineHeight, Scaled(row.height, dpi));
            if (row.font.fallback != nullptr) {
                EXPECT_LE(measured.extent.cx, Scaled(row.width, dpi)) << "the banner fits its box, in " << Narrow(measured.face);
                continue;
            }
            RECT parent{};
            GetClientRect(label->parent, &parent);
            const int edge = parent.right - (row.parent.empty() ? 0 : 1); // the panel's bevel
            const Room room = RoomOf(row, dpi, edge);
            const bool endsInBlank = !label->text.empty() && label->text.back() == L' ';
            const int needed = measured.extent.cx + (room.neighbour && !endsInBlank ? Measure(label->font, L" ").extent.cx : 0);
            EXPECT_LE(Scaled(row.left, dpi) + needed, room.right)
                << Narrow(label->text) << (room.neighbour ? ", and a blank before what follows" : "");
            continue;
        }
        HWND control = fx.Control(row.name);
        ASSERT_NE(control, nullptr);
        const RECT area = RectInParent(control);
        EXPECT_EQ(area.left, Scaled(row.left, dpi));
        EXPECT_EQ(area.top, Scaled(row.top, dpi));
        EXPECT_EQ(area.right - area.left, Scaled(row.width, dpi));
        EXPECT_EQ(area.bottom - area.top, Scaled(row.height, dpi));
        EXPECT_EQ(DescriptionOf(FontOf(control)).lfHeight, -layout::FontHeight(row.font, dpi));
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

class LayoutAtDpi : public ::testing::TestWithParam<int> {};

TEST_P(LayoutAtDpi, IsTheDesignScaledOnceAndEveryTextFits) {
    testing::WindowFixture fx(At(testing::kDay, 12, 0, 0), GetParam());
    ExpectTheLayoutAt(fx, GetParam());
    // The values shown later fit too.
    fx.Form().Label20.SetCaption("Countdown Active");
    fx.Form().Label23.SetCaption("1193:2:47");
    ExpectTheLayoutAt(fx, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Dpi, LayoutAtDpi, ::testing::ValuesIn(kDpis));

// The outer rectangle that keeps a window's frame around a client area.
RECT Suggested(HWND window, POINT at, int clientWidth, int clientHeight) {
    RECT outer{};
    RECT client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const LONG frameWidth = (outer.right - outer.left) - client.right;
    const LONG frameHeight = (outer.bottom - outer.top) - client.bottom;
    return RECT{at.x, at.y, at.x + clientWidth + frameWidth, at.y + clientHeight + frameHeight};
}

int IconWidth(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

// A change of scale while it runs (another monitor, or the user's
// setting): the window takes the suggested rectangle, every place and font
// is the design's at the new dpi (never the last one's rescaled), and the
// icons, the tray's too, are the new size's.
TEST(DpiChange, TheWindowIsDrawnAfreshAtTheNewScale) {
    testing::WindowFixture fx(At(testing::kDay, 12, 0, 0), 96);
    fx.ChooseTrigger(1); // the delay's fields shown
    for (const int dpi : {144, 120, 192, 96}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        RECT suggested = Suggested(fx.Main(), POINT{40 + dpi, 30}, Scaled(layout::kWindow.clientWidth, dpi),
                                   Scaled(layout::kWindow.clientHeight, dpi));
        SendMessageW(fx.Main(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        testing::Pump(fx.Main());
        EXPECT_EQ(fx.window->Dpi(), dpi);
        RECT outer{};
        GetWindowRect(fx.Main(), &outer);
        EXPECT_EQ(outer.left, suggested.left);
        EXPECT_EQ(outer.top, suggested.top);
        EXPECT_EQ(outer.right, suggested.right);
        EXPECT_EQ(outer.bottom, suggested.bottom);
        ExpectTheLayoutAt(fx, dpi);

        const int smallIcon = GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(dpi));
        EXPECT_EQ(IconWidth(reinterpret_cast<HICON>(SendMessageW(fx.Main(), WM_GETICON, ICON_SMALL, 0))), smallIcon);
        EXPECT_EQ(IconWidth(reinterpret_cast<HICON>(SendMessageW(fx.Main(), WM_GETICON, ICON_BIG, 0))),
                  GetSystemMetricsForDpi(SM_CXICON, static_cast<UINT>(dpi)));
        const auto image = std::ranges::find_if(fx.shell.calls.rbegin(), fx.shell.calls.rend(), [](const auto& call) {
            return call.message == static_cast<DWORD>(NIM_MODIFY) && (call.flags & NIF_ICON) != 0;
        });
        ASSERT_NE(image, fx.shell.calls.rend());
        EXPECT_EQ(image->iconWidth, smallIcon) << "the tray's image";
        EXPECT_EQ(image->tip, L"Vesperon") << "with its hint";
    }
    // It still works as before: a delay typed and armed.
    fx.Type("Edit2", L"5");
    fx.Click(fx.Control("Button1"));
    EXPECT_TRUE(fx.Form().Timer1.Enabled());
    EXPECT_EQ(fx.window->Label("Label20")->text, L"Countdown Active");
}

// The countdown is a window of its own, perhaps on another monitor than
// the main window: it follows its own monitor's scale.
TEST(DpiChange, TheCountdownIsDrawnAfreshAtItsMonitorsScale) {
    testing::VirtualTimeWindow fx;
    fx.ArmDelay(L"0", L"30");
    HWND countdown = fx.Countdown();
    ASSERT_TRUE(IsWindowVisible(countdown));
    for (const int dpi : {144, 192, 96}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        RECT suggested = Suggested(countdown, POINT{200, 100}, Scaled(layout::kCountdownWindow.clientWidth, dpi),
                                   Scaled(layout::kCountdownWindow.clientHeight, dpi));
        SendMessageW(countdown, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        fx.Advance(1'000); // a new sentence, in the new font
        RECT client{};
        GetClientRect(countdown, &client);
        EXPECT_EQ(client.right, Scaled(layout::kCountdownWindow.clientWidth, dpi));
        EXPECT_EQ(client.bottom, Scaled(layout::kCountdownWindow.clientHeight, dpi));
        RECT outer{};
        GetWindowRect(countdown, &outer);
        EXPECT_EQ(outer.left, suggested.left);
        EXPECT_EQ(outer.top, suggested.top);
        for (const layout::ControlRow& row : layout::CountdownControls()) {
            SCOPED_TRACE(std::string(row.name));
            HWND control = fx.CountdownControl(row.name);
            const RECT area = RectInParent(control);
            EXPECT_EQ(area.left, Scaled(row.left, dpi));
            EXPECT_EQ(area.top, Scaled(row.top, dpi));
            EXPECT_EQ(area.right - area.left, Scaled(row.width, dpi));
            EXPECT_EQ(area.bottom - area.top, Scaled(row.height, dpi));
            EXPECT_EQ(DescriptionOf(FontOf(control)).lfHeight, -layout::FontHeight(row.font, dpi));
            const Measured measured = Measure(FontOf(control), TextOf(control));
            const int margins = row.kind == ControlKind::Button ? 2 * Scaled(4, dpi) : 0;
            EXPECT_LE(measured.extent.cx + margins, area.right - area.left) << Narrow(TextOf(control));
            EXPECT_LE(measured.lineHeight, area.bottom - area.top);
        }
        EXPECT_EQ(IconWidth(reinterpret_cast<HICON>(SendMessageW(countdown, WM_GETICON, ICON_SMALL, 0))),
                  GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(dpi)));
    }
}

// A face that is not installed gives way to the layout's fallback for it,
// not to the font mapper's choice; an installed one stays. "Vesperon 2"
// fits the banner's box in the fallback at every scale.
TEST(BannerFont, AMissingFaceGivesWayToAFallbackInWhichTheBannerFits) {
    constexpr layout::Font kMissing{"Vesperon Missing Face", 35, 2625, true, {}, &layout::kBannerFallbackFont};
    constexpr layout::Font kInstalled{"Tahoma", 11, 800, false, {}, &layout::kBannerFallbackFont};
    const layout::ControlRow& banner = layout::Row("Label1");
    for (const int dpi : kDpis) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        FontCache fonts(dpi);
        const Measured fallback = Measure(fonts.For(kMissing), Widen(banner.caption));
        EXPECT_EQ(fallback.face, Widen(layout::kBannerFallbackFont.family));
        EXPECT_EQ(DescriptionOf(fonts.For(kMissing)).lfHeight, -layout::FontHeight(layout::kBannerFallbackFont, dpi));
        EXPECT_LE(fallback.extent.cx, Scaled(banner.width, dpi));
        EXPECT_LE(fallback.lineHeight, Scaled(banner.height, dpi));
        RecordProperty("banner_fallback_" + std::to_string(dpi),
                       std::to_string(fallback.extent.cx) + "x" + std::to_string(fallback.lineHeight));
        EXPECT_EQ(DescriptionOf(fonts.For(kInstalled)).lfHeight, -layout::FontHeight(kInstalled, dpi)) << "kept";
        EXPECT_EQ(Measure(fonts.For(kInstalled), L"x").face, L"Tahoma");
    }
}

} // namespace
} // namespace vesperon::win32
