// The layout table both front ends realise, and the model of the window
// that matches it control for control.
#include "Error.h"
#include "Layout.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesperon {
namespace {

using testing::Window;

// ---- The model against the table ---------------------------------------------------

TEST_F(Window, ModelMatchesTheLayoutTable) {
    // Every control the table places is a member with the same caption and
    // initial visibility, so both front ends realise one window.
    const std::vector<std::pair<const TControl*, std::string>> members = {
        {&form().Label1, form().Label1.Caption()},       {&form().Label4, form().Label4.Caption()},
        {&form().Label5, form().Label5.Caption()},       {&form().Label20, form().Label20.Caption()},
        {&form().Label23, form().Label23.Caption()},     {&form().Label25, form().Label25.Caption()},
        {&form().Edit1, form().Edit1.Text()},            {&form().Button1, form().Button1.Caption()},
        {&form().Button2, form().Button2.Caption()},     {&form().RadioButton1, form().RadioButton1.Caption()},
        {&form().RadioGroup2, form().RadioGroup2.Caption()},
    };
    for (const auto& [control, caption] : members) {
        const layout::ControlRow* row = layout::Find(control->Name());
        ASSERT_NE(row, nullptr) << control->Name();
        EXPECT_EQ(row->caption, caption) << control->Name();
        EXPECT_EQ(row->visible, control->Visible()) << control->Name();
    }
    EXPECT_EQ(layout::Find("RadioGroup2")->items[0], form().RadioGroup2.Items()[0]);
    EXPECT_EQ(layout::Find("RadioGroup2")->items[1], form().RadioGroup2.Items()[1]);
    EXPECT_EQ(layout::Controls().size(), 35u);
}

TEST_F(Window, KnowsEveryControlOfTheTableByName) {
    for (const layout::ControlRow& row : layout::Controls()) {
        TControl& control = form().Control(row);
        EXPECT_EQ(control.Name(), row.name);
        EXPECT_EQ(&form().Control(*layout::Find(row.name)), &control) << row.name;
    }
    EXPECT_EQ(layout::Find("Label24"), nullptr);
    EXPECT_EQ(layout::Find("TrayIcon1"), nullptr) << "the tray icon has no place in the window";
}

// ---- What the table tells both front ends -------------------------------------------

TEST(Layout, TabOrderAndRadioPairs) {
    std::vector<std::string_view> names;
    for (const layout::ControlRow* row : layout::InTabOrder()) names.push_back(row->name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"RadioGroup1", "RadioButton1", "RadioButton2", "RadioGroup2",
                                                    "DateTimePicker1", "Edit1", "Edit2", "Edit3", "Panel1",
                                                    "Button1", "Button2", "DateTimePicker2"}));
    for (const layout::ControlRow& row : layout::Controls()) {
        EXPECT_EQ(layout::JoinsPreviousGroup(row), row.name == "RadioButton2") << row.name;
    }
    EXPECT_EQ(layout::ParentOf(layout::Row("Label9")), &layout::Row("Panel1"));
    EXPECT_EQ(layout::ParentOf(layout::Row("Panel1")), nullptr);
    EXPECT_THROW(layout::Row("Label24"), Error);
}

TEST(Layout, RadioGroupItemsShareTheRoomBelowTheCaption) {
    struct Case {
        int dpi, width, height, lineHeight;
        std::size_t item;
        layout::Rect place;
    };
    const Case cases[] = {
        {96, 132, 89, 13, 0, {8, 14, 122, 35}},
        {96, 132, 89, 13, 1, {8, 49, 122, 35}},
        {96, 132, 90, 13, 0, {8, 14, 122, 36}},  // an even room
        {96, 132, 88, 13, 1, {8, 49, 122, 35}},  // the odd pixel splits above
        {144, 198, 134, 20, 0, {12, 21, 183, 54}},
        {144, 198, 134, 20, 1, {12, 75, 183, 54}},
    };
    const layout::ControlRow& group = layout::Row("RadioGroup2");
    EXPECT_EQ(layout::ItemCount(group), 2u);
    for (const Case& c : cases) {
        EXPECT_EQ(layout::ItemPlace(group, c.item, c.width, c.height, c.lineHeight, c.dpi), c.place)
            << c.dpi << " dpi, " << c.height << " high, item " << c.item;
    }
    EXPECT_EQ(layout::ItemCount(layout::Row("RadioGroup1")), 0u);
}

TEST(Layout, ScalesLikeTheWindowSystem) {
    const std::array<std::array<int, 3>, 6> cases{{
        {13, 96, 13}, {13, 144, 20}, {8, 120, 10}, {-13, 144, -20}, {0, 192, 0}, {513, 192, 1026},
    }};
    for (const auto& [design, dpi, pixels] : cases) EXPECT_EQ(layout::Scaled(design, dpi), pixels) << design << " at " << dpi;
}

// A font's height at another dpi is its size in points scaled once: the
// window's 8 points are not its 11 pixels scaled (17 at 144 dpi, a font
// half a pixel too large, whose texts then outgrow their places).
TEST(Layout, FontsScaleFromTheirSizeRoundedOnce) {
    struct Case {
        const layout::Font* font;
        std::array<int, 4> heights; // at 96, 120, 144, 192 dpi
    };
    const Case cases[] = {
        {&layout::kWindowFont, {11, 13, 16, 21}},
        {&layout::kBoldFont, {11, 13, 16, 21}},
        {&layout::kBannerFont, {35, 44, 53, 70}},
        {&layout::kBannerFallbackFont, {32, 40, 48, 64}},
    };
    constexpr std::array kDpis{96, 120, 144, 192};
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < kDpis.size(); ++i) {
            EXPECT_EQ(layout::FontHeight(*c.font, kDpis[i]), c.heights[i]) << c.font->family << " at " << kDpis[i];
        }
    }
    // At the design dpi every font of both windows is its table height.
    for (const auto rows : {layout::Controls(), layout::CountdownControls()}) {
        for (const layout::ControlRow& row : rows) {
            EXPECT_EQ(layout::FontHeight(row.font, layout::kDesignDpi), row.font.heightPx) << row.name;
            if (row.font.fallback != nullptr) {
                EXPECT_EQ(layout::FontHeight(*row.font.fallback, layout::kDesignDpi), row.font.fallback->heightPx);
            }
        }
    }
}

TEST(Layout, TheCountdownIsMadeSentenceFirstThenCancelThenPostpone) {
    std::vector<std::string_view> order;
    for (const layout::ControlRow* row : layout::CountdownInTabOrder()) order.push_back(row->name);
    EXPECT_EQ(order, (std::vector<std::string_view>{"CountdownLabel", "CancelButton", "PostponeButton"}));
}

} // namespace
} // namespace vesperon
