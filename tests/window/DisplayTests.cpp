// The display of the time left wakes the program only while something is
// armed, and keeps the phase it has had since start-up: idle there is no
// timer at all, and the first display after Activate comes on the next
// whole second of that phase, within a second of it.
#include "User.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace vesperon {
namespace {

using testing::FormFixture;
using testing::User;

constexpr Moment kStart = 39460.5; // 12 January 2008, noon

struct Display : User {
    Display() : User{run}, run(kStart) {}
    FormFixture run;
};

TEST(Display, IdleTheProgramWaitsOnNoTimer) {
    Display d;
    EXPECT_EQ(d.run.time.RunningTimers(), 0u) << "at start-up";
    d.run.time.Advance(60'000);
    EXPECT_EQ(d.run.time.Ticks(), 0u) << "woken while idle";

    // Nothing chosen, a refused value, and a cancelled countdown all leave
    // nothing running.
    d.Activate();
    EXPECT_EQ(d.run.time.RunningTimers(), 0u) << "Activate before a trigger";
    d.SetDelay("x", "0", "5");
    d.Activate();
    ASSERT_EQ(d.run.dialogs.errors.size(), 1u);
    EXPECT_EQ(d.run.time.RunningTimers(), 0u) << "a refused Activate";
    d.form().Input(d.form().Edit1, user::EditText{"0"});
    d.Activate();
    EXPECT_EQ(d.run.time.RunningTimers(), 2u) << "armed: the action and the display";
    d.form().Input(d.form().CancelButton, user::Click{});
    EXPECT_EQ(d.run.time.RunningTimers(), 0u) << "after the countdown's Cancel";
    EXPECT_TRUE(d.form().Timer2.Enabled()) << "the display is only resting";
}

TEST(Display, TheFirstDisplayComesOnTheStartUpPhase) {
    // How long after start-up Activate is pressed (in ms), and when the
    // first display comes after it.
    struct Case {
        std::int64_t activateAt;
        std::int64_t firstIn;
    };
    const Case cases[] = {
        {1, 999}, {499, 501}, {500, 500}, {999, 1}, {1'001, 999}, {2'750, 250}, {61'300, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.activateAt);
        Display d;
        d.run.time.Advance(c.activateAt);
        d.SetDelay("0", "1", "0");
        d.Activate();
        d.run.time.Advance(c.firstIn - 1);
        EXPECT_EQ(d.form().Label23.Caption(), "Not Selected") << "displayed before the phase";
        d.run.time.Advance(1);
        EXPECT_EQ(d.form().Label23.Caption(), "0:1:0") << "the first display shows the full interval";
        // Then once a second, on the same phase.
        d.run.time.Advance(999);
        EXPECT_EQ(d.form().Label23.Caption(), "0:1:0");
        d.run.time.Advance(1);
        EXPECT_EQ(d.form().Label23.Caption(), "0:0:59");
    }
}

TEST(Display, ThePhaseOutlivesACancelledCountdown) {
    Display d;
    d.run.time.Advance(400);
    d.SetDelay("0", "1", "0");
    d.Activate();
    d.run.time.Advance(10'000); // displays at 1000 ... 10000
    d.form().Input(d.form().CancelButton, user::Click{});
    d.run.time.Advance(5'150); // 15 550 ms since start-up
    d.Activate();
    EXPECT_EQ(d.form().Label23.Caption(), "Not Selected");
    d.run.time.Advance(449);
    EXPECT_EQ(d.form().Label23.Caption(), "Not Selected") << "the display lost its phase";
    d.run.time.Advance(1);
    EXPECT_EQ(d.form().Label23.Caption(), "0:1:0");
}

TEST(Display, ArmedItWakesOnceASecond) {
    Display d;
    d.run.time.Advance(250);
    d.SetDelay("1", "0", "0");
    d.Activate();
    d.run.time.Advance(3'600'000 - 1);
    EXPECT_EQ(d.run.time.Ticks(), 3'600u) << "one display a second, none missed or doubled";
    EXPECT_TRUE(d.run.power.requests.empty());
}

// Seconds of an "H:M:S" time left.
std::int64_t SecondsOf(const std::string& shown) {
    std::int64_t h = 0, m = 0, sec = 0;
    char colon = 0;
    std::istringstream in(shown);
    in >> h >> colon >> m >> colon >> sec;
    return h * 3600 + m * 60 + sec;
}

TEST(Display, LateTicksStepTheTimeLeftDownOneSecondEach) {
    // How late the engine delivers its ticks, in turn: Windows' window
    // timers come 10 to 30 ms late at 15.6 ms resolution.
    const std::vector<std::vector<std::int64_t>> lateness = {
        {0}, {10}, {30}, {50}, {16, 31, 0, 47, 15}, {50, 1}, {1, 50},
    };
    // When Activate comes, in ms after start-up (the display ticks on whole
    // seconds of it): just before and just after a display is due, in
    // between, and while a late display is still on its way.
    const std::int64_t activations[] = {1'999, 2'001, 2'500, 2'990, 2'010, 2'049};
    for (const auto& late : lateness) {
        for (const std::int64_t at : activations) {
            // Armed again three displays later, at the same point between a
            // display's due time and its late tick: the new period steps as
            // the first did.
            for (const bool again : {false, true}) {
                SCOPED_TRACE("activated at " + std::to_string(at) + " ms, first lateness " + std::to_string(late[0]) +
                             (again ? ", armed again" : ""));
                Display d;
                d.run.time.DeliverLate(late);
                std::vector<std::string> shown;
                d.form().Label23.SetChangedObserver([&d, &shown] { shown.push_back(d.form().Label23.Caption()); });
                d.run.time.Advance(at);
                d.SetDelay("0", "1", "0");
                d.Activate();
                const char* full = "0:1:0";
                if (again) {
                    d.run.time.Advance(3'000);
                    d.SetDelay("0", "2", "0");
                    d.Activate();
                    full = "0:2:0";
                }
                const std::size_t activated = shown.size();
                std::int64_t waited = 0;
                while (shown.size() == activated && waited <= 1'000 + 50) {
                    d.run.time.Advance(1);
                    ++waited;
                }
                ASSERT_EQ(shown.size(), activated + 1) << "no display within a second of Activate (and its lateness)";
                EXPECT_EQ(shown.back(), full) << "the first display shows the full interval";
                d.run.time.Advance(39'500); // 39 displays more, however late each comes
                ASSERT_EQ(shown.size(), activated + 40) << "a display missed or doubled";
                for (std::size_t i = activated + 1; i < shown.size(); ++i) {
                    EXPECT_EQ(SecondsOf(shown[i - 1]) - SecondsOf(shown[i]), 1) << shown[i - 1] << " then " << shown[i];
                }
            }
        }
    }
}

} // namespace
} // namespace vesperon
