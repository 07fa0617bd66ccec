// The names a screen reader announces, as the layout table gives them.
#include "Layout.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vesperon {
namespace {

std::string_view WithoutColon(std::string_view caption) {
    while (!caption.empty() && (caption.back() == ' ' || caption.back() == ':')) caption.remove_suffix(1);
    return caption;
}

TEST(AccessibleNames, EveryFocusableControlHasAName) {
    for (const layout::ControlRow* row : layout::InTabOrder()) {
        if (row->kind == layout::ControlKind::RadioGroup) {
            // Its items take the focus, each known by its caption.
            for (std::size_t i = 0; i < layout::ItemCount(*row); ++i) EXPECT_FALSE(row->items[i].empty());
            continue;
        }
        if (!row->tabStop && row->kind != layout::ControlKind::RadioButton) continue;
        EXPECT_FALSE(layout::AccessibleName(*row, row->caption).empty()) << row->name;
    }
}

TEST(AccessibleNames, FieldsPickersAndValues) {
    struct Case {
        std::string_view control;
        std::string_view shown;
        std::string_view name;
    };
    for (const Case& c : {
             Case{"Edit1", "0", "Hours"},
             Case{"Edit2", "30", "Minutes"},
             Case{"Edit3", "0", "Seconds"},
             Case{"DateTimePicker1", "", "Time"},
             Case{"DateTimePicker2", "", "Date"},
             Case{"Label20", "Countdown Active", "Status: Countdown Active"},
             Case{"Label23", "1:29:58", "Time Left: 1:29:58"},
             Case{"Button1", "Activate", "Activate"},
             Case{"RadioButton2", "Restart", "Restart"},
         }) {
        EXPECT_EQ(layout::AccessibleName(layout::Row(c.control), c.shown), c.name) << c.control;
    }
}

// A control beside a label of its own is announced by a name that begins
// with what the label shows, so the two agree on screen and aloud.
TEST(AccessibleNames, BeginWithTheirLabelsCaption) {
    int labelled = 0;
    for (const layout::ControlRow& row : layout::Controls()) {
        if (row.label.empty()) continue;
        ++labelled;
        const layout::ControlRow& label = layout::Row(row.label);
        EXPECT_EQ(label.kind, layout::ControlKind::Label) << row.name;
        if (row.kind == layout::ControlKind::TimePicker || row.kind == layout::ControlKind::DatePicker) {
            continue; // one prompt above the two pickers
        }
        EXPECT_TRUE(row.accessibleName.starts_with(WithoutColon(label.caption))) << row.name;
    }
    EXPECT_GT(labelled, 0);
}

} // namespace
} // namespace vesperon
