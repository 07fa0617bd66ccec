// The time left and the seconds passed, as the main window shows them
// while armed.
#include "Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesperon {
namespace {

using testing::kSecond;
using testing::Window;

TEST_F(Window, TimeLeftCountsDownOncePerSecond) {
    SetDelay("0", "1", "2");
    Activate();
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        fx.time.Advance(kSecond);
        shown.push_back(TimeLeftText());
    }
    // Each display shows the whole seconds really left: the display timer
    // ticks one, two, three and four seconds after the activation.
    EXPECT_EQ(shown, (std::vector<std::string>{"0:1:1", "0:1:0", "0:0:59", "0:0:58"}));
    EXPECT_EQ(form().Label25.Caption(), "4");
}

} // namespace
} // namespace vesperon
