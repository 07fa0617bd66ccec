// The window at 100, 125, 150 and 200 %, made at that scale (a change of
// scale while it runs: DpiChangeTests.cpp). Every place is the design's
// scaled and rounded once, every font its size so scaled, and every text
// fits: a label up to what stands next on its line, a button's caption
// inside the button; the banner's font where its face is missing.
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

using layout::Scaled;
using testing::DescriptionOf;
using testing::ExpectTheLayoutAt;
using testing::kDpis;
using testing::Measure;
using testing::Measured;
using vesperon::testing::At;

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
