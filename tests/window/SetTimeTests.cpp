// Activate with Set Time: the distance to the chosen moment armed to the
// millisecond, and the moments refused (passed, or too far ahead).
#include "Window.h"
#include "WindowState.h"

#include "TimeArithmetic.h"

#include <gtest/gtest.h>

#include <string>

namespace vesperon {
namespace {

using testing::At;
using testing::FormFixture;
using testing::kDay;
using testing::kSecond;
using testing::User;
using testing::Window;

TEST_F(Window, SetTimeArmsTheDistanceToTheChosenMoment) {
    const Moment now = fx.time.LocalNow();
    ASSERT_DOUBLE_EQ(now, At(kDay + 100, 12, 0, 0, 750));
    struct Case {
        const char* what;
        Moment target;  // as picked
        Moment chosen;  // the second it names
        std::int64_t ms; // from the second now is in
    };
    const Case cases[] = {
        {"in an hour", At(kDay + 100, 13, 0, 0, 750), At(kDay + 100, 13, 0, 0), 3'600'000},
        {"tomorrow", At(kDay + 101, 12, 0, 0, 750), At(kDay + 101, 12, 0, 0), 86'400'000},
        {"in 49 days 17:02:47", At(kDay + 150, 5, 2, 47, 750), At(kDay + 150, 5, 2, 47), 4'294'967'000},
    };
    for (const auto& c : cases) {
        FormFixture run(now);
        User user{run};
        TForm2& f = user.form();
        user.PickMoment(c.target);
        user.Activate();
        ASSERT_TRUE(run.dialogs.errors.empty()) << run.dialogs.errors[0];
        SCOPED_TRACE(c.what);

        EXPECT_EQ(f.Label20.Caption(), "Time Active");
        // The real distance, to the millisecond, from now to the chosen
        // second (now is three quarters of a second past one).
        EXPECT_EQ(f.Timer1.GetInterval(), static_cast<Interval>(c.ms - 750));
        // The time picker now holds the chosen date and time together.
        EXPECT_DOUBLE_EQ(TruncateToSecond(f.DateTimePicker1.DateTime()), c.chosen);
        run.time.Advance(static_cast<std::int64_t>(f.Timer1.GetInterval()));
        EXPECT_EQ(run.power.requests.size(), 1u);
    }
}

TEST_F(Window, SetTimeRefusesMomentsPassedOrOutOfRange) {
    const Moment now = fx.time.LocalNow();
    struct Case {
        const char* what;
        Moment target;
        const char* words;
    };
    const Case cases[] = {
        {"an hour ago", now - 1.0 / 24, "already passed"},
        {"the current second", now, "already passed"},
        {"fifty days ahead", now + 50, "too far ahead"},
    };
    for (const auto& c : cases) {
        FormFixture run(now);
        User user{run};
        TForm2& f = user.form();
        user.PickMoment(c.target);
        user.Activate();
        SCOPED_TRACE(c.what);

        ASSERT_EQ(run.dialogs.errors.size(), 1u);
        EXPECT_NE(run.dialogs.errors[0].find(c.words), std::string::npos) << run.dialogs.errors[0];
        EXPECT_EQ(run.dialogs.errors[0].back(), '.');
        EXPECT_FALSE(f.Timer1.Enabled());
        EXPECT_EQ(f.Label20.Caption(), "Not Active");
        run.time.Advance(3'600 * kSecond);
        EXPECT_TRUE(run.power.requests.empty());
    }
}

} // namespace
} // namespace vesperon
