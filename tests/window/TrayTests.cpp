// The tray icon's click shows and hides the main window.
#include "Window.h"

#include <gtest/gtest.h>

namespace vesperon {
namespace {

using testing::kSecond;
using testing::Window;

TEST_F(Window, TrayClickTogglesTheMainWindow) {
    auto click = [this] { form().Input(form().TrayIcon1, user::Click{}); };
    ASSERT_TRUE(fx.host.shown);
    click();
    EXPECT_FALSE(fx.host.shown);
    fx.time.Advance(5 * kSecond); // hidden, the timers go on
    click();
    EXPECT_TRUE(fx.host.shown);
    EXPECT_EQ(fx.host.shows, 1);
    EXPECT_EQ(form().TrayIcon1.Hint(), "Vesperon");
}

} // namespace
} // namespace vesperon
