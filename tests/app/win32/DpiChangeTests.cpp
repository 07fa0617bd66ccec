// The window and the countdown moved to another scale while they run
// (WM_DPICHANGED, as Windows sends it to a program aware of each monitor's
// scale): each is drawn afresh at the new scale, never the last one's
// rescaled.
#include "CountdownFixture.h"
#include "FontCache.h"
#include "ScaledLayoutChecks.h"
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
using testing::ExpectPlacedAsItsRow;
using testing::ExpectTheLayoutAt;
using testing::FontOf;
using testing::Measure;
using testing::Measured;
using testing::RectInParent;
using testing::TextOf;
using vesperon::testing::At;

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
            ExpectPlacedAsItsRow(control, row, dpi);
            const Measured measured = Measure(FontOf(control), TextOf(control));
            const int margins = row.kind == ControlKind::Button ? 2 * Scaled(4, dpi) : 0;
            EXPECT_LE(measured.extent.cx + margins, area.right - area.left) << Narrow(TextOf(control));
            EXPECT_LE(measured.lineHeight, area.bottom - area.top);
        }
        EXPECT_EQ(IconWidth(reinterpret_cast<HICON>(SendMessageW(countdown, WM_GETICON, ICON_SMALL, 0))),
                  GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(dpi)));
    }
}

} // namespace
} // namespace vesperon::win32
