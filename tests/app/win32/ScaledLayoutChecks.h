#pragma once

// The checks of the window at a scale that the tests of each scale and of
// a change of scale share: the scales tried, a font's size and face, what
// a text takes in a font, and the whole window's layout at a dpi.
#include "Layout.h"
#include "TestWindow.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace vesperon::win32::testing {

inline constexpr int kDpis[] = {96, 120, 144, 192};

LOGFONTW DescriptionOf(HFONT font);

struct Measured {
    SIZE extent;
    int lineHeight;
    std::wstring face;
};

Measured Measure(HFONT font, std::wstring_view text);

HFONT FontOf(HWND control);

// A control's place and size, and its font's height, are its row's at a
// dpi.
void ExpectPlacedAsItsRow(HWND control, const layout::ControlRow& row, int dpi);

// The whole window as it stands, at a dpi: every place the design's scaled
// and rounded once, every font its size so scaled, and every text fits.
void ExpectTheLayoutAt(TestProgram& fx, int dpi);

} // namespace vesperon::win32::testing
