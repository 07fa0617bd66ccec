// The windows in the user's colour scheme, set for real: what the window
// paints itself and the colours it gives its controls follow the scheme's
// button face and button text, and the controls hear of a new scheme.
#include "TestWindow.h"

#include "Layout.h"
#include "Win32Text.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vesperon::win32 {
namespace {

using testing::RealWindow;

// A scheme whose window text would vanish on its button face: black text
// on a white window, white text on a black face (as high-contrast schemes
// pair them). Set with SetSysColors while it lives, as the Control Panel
// does but unsaved, for the whole session (the test programs run one at a
// time); the colours before are put back after.
class ContrastScheme {
public:
    static constexpr COLORREF kFace = RGB(0, 0, 0);
    static constexpr COLORREF kFaceText = RGB(255, 255, 255);

    ContrastScheme() {
        const std::pair<int, COLORREF> scheme[] = {
            {COLOR_BTNFACE, kFace}, {COLOR_BTNTEXT, kFaceText}, {COLOR_WINDOW, RGB(255, 255, 255)},
            {COLOR_WINDOWTEXT, RGB(0, 0, 0)}};
        std::vector<int> indices;
        std::vector<COLORREF> colours;
        for (const auto& [index, colour] : scheme) {
            indices.push_back(index);
            colours.push_back(colour);
            before_.push_back(GetSysColor(index));
        }
        indices_ = indices;
        set_ = SetSysColors(static_cast<int>(indices.size()), indices.data(), colours.data()) != FALSE;
    }
    ~ContrastScheme() {
        SetSysColors(static_cast<int>(indices_.size()), indices_.data(), before_.data());
    }
    ContrastScheme(const ContrastScheme&) = delete;
    ContrastScheme& operator=(const ContrastScheme&) = delete;
    bool Set() const { return set_; }

private:
    std::vector<int> indices_;
    std::vector<COLORREF> before_;
    bool set_ = false;
};

// A window's client area as it paints it for WM_PRINTCLIENT, background
// and all, in 32-bit pixels, top row first.
class Painted {
public:
    explicit Painted(HWND window) {
        RECT client{};
        GetClientRect(window, &client);
        width_ = client.right;
        height_ = client.bottom;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -height_;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ previous = SelectObject(dc, bitmap);
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        pixels_.assign(pixels, pixels + static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const {
        const std::uint32_t pixel = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                            static_cast<std::size_t>(x)];
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
    // How many pixels of a rectangle are not of the colour given.
    int Differing(const RECT& area, COLORREF colour) const {
        int differing = 0;
        for (int y = std::max(0L, area.top); y < std::min<LONG>(height_, area.bottom); ++y) {
            for (int x = std::max(0L, area.left); x < std::min<LONG>(width_, area.right); ++x) {
                if (At(x, y) != colour) ++differing;
            }
        }
        return differing;
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

class Colours : public RealWindow {};

// Each visible label's text shows on the face: with the window's text
// colour it would be black on black.
TEST_F(Colours, PaintedLabelsAreInTheButtonTextColourOfTheScheme) {
    ContrastScheme scheme;
    ASSERT_TRUE(scheme.Set());
    testing::Pump(fx.Main());
    std::map<HWND, Painted> surfaces;
    int labels = 0;
    for (const layout::ControlRow& row : layout::Controls()) {
        if (row.kind != layout::ControlKind::Label) continue;
        const auto label = fx.window->Label(row.name);
        ASSERT_TRUE(label.has_value());
        if (!label->visible || label->text.empty()) continue;
        SCOPED_TRACE(std::string(row.name) + " \"" + Narrow(label->text) + "\"");
        ++labels;
        const Painted& surface = surfaces.try_emplace(label->parent, label->parent).first->second;
        const RECT& area = label->bounds;
        const int text = surface.Differing(area, ContrastScheme::kFace);
        EXPECT_GT(text, 0) << "its text shows";
        EXPECT_LT(text, (area.right - area.left) * (area.bottom - area.top)) << "on the face";
    }
    EXPECT_GT(labels, 0);
}

// The colours the windows give their statics and buttons to paint with.
TEST_F(Colours, ControlsAreGivenTheButtonFaceAndItsTextColour) {
    ContrastScheme scheme;
    ASSERT_TRUE(scheme.Set());
    fx.Form().CountdownWindow.SetVisible(true);
    testing::Pump(fx.Main());
    const struct {
        const char* what;
        HWND window;
        HWND control;
    } cases[] = {
        {"main window", fx.Main(), fx.Control("Button1")},
        {"radio group", fx.Control("RadioGroup2"), fx.window->ItemHandle("RadioGroup2", 0)},
        {"countdown", fx.window->CountdownHandle(), fx.window->CountdownControlHandle("CountdownLabel")},
    };
    for (const auto& c : cases) {
        for (const UINT message : {UINT{WM_CTLCOLORSTATIC}, UINT{WM_CTLCOLORBTN}}) {
            SCOPED_TRACE(std::string(c.what) + (message == WM_CTLCOLORBTN ? " WM_CTLCOLORBTN" : " WM_CTLCOLORSTATIC"));
            HDC dc = CreateCompatibleDC(nullptr);
            const LRESULT brush =
                SendMessageW(c.window, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(c.control));
            EXPECT_EQ(GetTextColor(dc), ContrastScheme::kFaceText);
            EXPECT_EQ(GetBkColor(dc), ContrastScheme::kFace);
            EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(COLOR_BTNFACE));
            DeleteDC(dc);
        }
    }
}

LRESULT CALLBACK CountColourNews(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR count) {
    if (message == WM_SYSCOLORCHANGE) ++*reinterpret_cast<int*>(count);
    return DefSubclassProc(window, message, wParam, lParam);
}

// The system tells top-level windows of a new scheme; each control of the
// windows, however deep, hears of it once, as the common controls need.
TEST_F(Colours, EveryControlHearsOfANewSchemeOnce) {
    const struct {
        const char* what;
        HWND control;
    } controls[] = {
        {"date picker", fx.Control("DateTimePicker1")},
        {"time picker", fx.Control("DateTimePicker2")},
        {"field", fx.Control("Edit1")},
        {"button", fx.Control("Button1")},
        {"radio group", fx.Control("RadioGroup2")},
        {"radio group item", fx.window->ItemHandle("RadioGroup2", 1)},
        {"panel", fx.Control("Panel1")},
        {"countdown sentence", fx.window->CountdownControlHandle("CountdownLabel")},
        {"countdown button", fx.window->CountdownControlHandle("PostponeButton")},
    };
    std::vector<int> heard(std::size(controls), 0);
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        ASSERT_NE(controls[i].control, nullptr) << controls[i].what;
        const auto count = reinterpret_cast<DWORD_PTR>(&heard[i]);
        ASSERT_TRUE(SetWindowSubclass(controls[i].control, &CountColourNews, 1, count));
    }
    {
        ContrastScheme scheme;
        ASSERT_TRUE(scheme.Set());
        testing::Pump(fx.Main());
        for (std::size_t i = 0; i < std::size(controls); ++i) EXPECT_EQ(heard[i], 1) << controls[i].what;
    }
    testing::Pump(fx.Main());
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        EXPECT_EQ(heard[i], 2) << controls[i].what << ", when the scheme before came back";
        RemoveWindowSubclass(controls[i].control, &CountColourNews, 1);
    }
}

} // namespace
} // namespace vesperon::win32
