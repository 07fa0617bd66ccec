// The hours field takes digits and Backspace only.
#include "Window.h"

#include <gtest/gtest.h>

namespace vesperon {
namespace {

using testing::Window;

TEST_F(Window, HoursFieldTakesOnlyDigitsAndBackspace) {
    struct KeyCase {
        char16_t key;
        bool passes;
    };
    const KeyCase cases[] = {
        {u'0', true},  {u'5', true},  {u'9', true},   {8, true},      // backspace
        {u'a', false}, {u'-', false}, {u' ', false},  {u'$', false},
        {13, false},   {27, false},   {22, false},                    // Enter, Escape, Ctrl+V
        {u'\u0663', false},                                           // a digit of another script
    };
    for (const auto& c : cases) {
        fx.dialogs.messages.clear();
        const char16_t after = Type(c.key);
        EXPECT_EQ(after, c.passes ? c.key : 0) << static_cast<int>(c.key);
        ASSERT_EQ(fx.dialogs.messages.size(), c.passes ? 0u : 1u) << static_cast<int>(c.key);
        if (!c.passes) {
            EXPECT_EQ(fx.dialogs.messages[0], "Only AlphaNumerical input!");
        }
    }
    EXPECT_TRUE(fx.dialogs.errors.empty());
}

} // namespace
} // namespace vesperon
