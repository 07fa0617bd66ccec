/*
 * Checks keyboard focus order in the real main window against the tabOrder column of the layout
 * table. Child windows must be stacked in that order, and focus must start on the first stop. Tab
 * and Shift+Tab must cycle through exactly the shown tab stops for each trigger choice. Press
 * feeds one Tab key through ProcessMessage with the keyboard state set for Shift, and ExpectCycle
 * compares the focus names it returns with Expected.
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
using testing::HasStyle;
using testing::Pump;
using testing::RealWindow;

// ---- Tab order -----------------------------------------------------------

class TabOrder : public RealWindow {
protected:
    std::string Press(bool shift) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        // Shift is set in the thread's keyboard state so the Tab handling sees it held; it is
        // cleared after the pump so later presses aren't shifted.
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
        ProcessMessage(fx.Main(), tab);
        Pump(fx.Main());
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        return std::string(fx.window->NameOf(GetFocus()));
    }
    // The tab stops the table gives, among the controls now shown.
    std::vector<std::string> Expected() {
        std::vector<const layout::ControlRow*> rows;
        for (const layout::ControlRow& row : layout::Controls()) {
            // Hidden controls are skipped, so the expected cycle changes with the trigger chosen.
            if (row.kind != ControlKind::Label && row.tabStop && HasStyle(fx.Control(row.name), WS_VISIBLE)) rows.push_back(&row);
        }
        std::ranges::sort(rows, {}, &layout::ControlRow::tabOrder);
        std::vector<std::string> names;
        for (const auto* row : rows) names.emplace_back(row->name);
        return names;
    }
    void ExpectCycle() {
        const std::vector<std::string> expected = Expected();
        // A radio group takes focus through its first item, not through the group window.
        SetFocus(fx.Control(expected.front()) != nullptr && expected.front() != "RadioGroup2"
                     ? fx.Control(expected.front())
                     : fx.window->ItemHandle("RadioGroup2", 0));
        std::vector<std::string> forward{std::string(fx.window->NameOf(GetFocus()))};
        // N stops need N presses to come back to the first: with A, B, C, Tab gives A, B, C, A,
        // and Shift+Tab from A gives A, C, B, A, the reverse.
        for (std::size_t i = 0; i < expected.size(); ++i) forward.push_back(Press(false));
        std::vector<std::string> wanted = expected;
        wanted.push_back(expected.front());
        EXPECT_EQ(forward, wanted) << "Tab";
        std::vector<std::string> backward{forward.back()};
        for (std::size_t i = 0; i < expected.size(); ++i) backward.push_back(Press(true));
        std::ranges::reverse(wanted);
        EXPECT_EQ(backward, wanted) << "Shift+Tab";
    }
};

TEST_F(TabOrder, ControlsStackInTheTablesTabOrder) {
    std::vector<std::string> stacked;
    // GW_CHILD then GW_HWNDNEXT walks the children in z-order, top first; every non-label control
    // counts here, shown or hidden.
    for (HWND child = GetWindow(fx.Main(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        stacked.emplace_back(fx.window->NameOf(child));
    }
    std::vector<const layout::ControlRow*> rows;
    for (const layout::ControlRow& row : layout::Controls()) {
        if (row.kind != ControlKind::Label) rows.push_back(&row);
    }
    std::ranges::sort(rows, {}, &layout::ControlRow::tabOrder);
    std::vector<std::string> wanted;
    for (const auto* row : rows) wanted.emplace_back(row->name);
    EXPECT_EQ(stacked, wanted);
}

TEST_F(TabOrder, FocusStartsOnTheFirstTabStop) {
    EXPECT_EQ(fx.window->NameOf(GetFocus()), "RadioButton1");
}

TEST_F(TabOrder, TabAndShiftTabFollowTheTableWithNoTrigger) {
    ExpectCycle();
}

TEST_F(TabOrder, TabAndShiftTabFollowTheTableWithTheDelayGroup) {
    fx.ChooseTrigger(1);
    ExpectCycle();
}

TEST_F(TabOrder, TabAndShiftTabFollowTheTableWithTheTimeGroup) {
    fx.ChooseTrigger(0);
    ExpectCycle();
}

} // namespace
} // namespace vesperon::win32
