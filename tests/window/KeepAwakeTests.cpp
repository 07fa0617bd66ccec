// While something is armed the computer is kept from idle sleep, with what
// is coming as the reason; the moment nothing is armed it may sleep again.
// Never two holds at once.
#include "User.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vesperon {
namespace {

using testing::FormFixture;
using testing::User;

// 12 January 2008 at 21:00:00.600 UTC.
constexpr Moment kStart = 39459.0 + (21 * 3600 + 0.6) / 86400;

struct Awake : User {
    Awake() : User{run}, run(kStart) {}
    bool Held() const { return run.awake.Held(); }
    FormFixture run;
};

TEST(KeepAwake, HeldExactlyWhileArmed) {
    // What the user does, and whether the computer is kept awake after it.
    struct Step {
        const char* what;
        std::function<void(Awake&)> act;
        bool held;
    };
    const std::vector<Step> paths[] = {
        {{"Activate before a trigger", [](Awake& a) { a.Activate(); }, false}},
        {{"a refused value", [](Awake& a) { a.SetDelay("1", "x", "0"); a.Activate(); }, false}},
        {{"no timer to be had", [](Awake& a) { a.SetDelay("1", "0", "0"); a.run.time.RefuseStarts(1); a.Activate(); },
          false}},
        {{"a delay", [](Awake& a) { a.SetDelay("1", "0", "0"); a.Activate(); }, true},
         {"the countdown's Cancel", [](Awake& a) { a.form().Input(a.form().CancelButton, user::Click{}); }, false},
         {"armed again", [](Awake& a) { a.Activate(); }, true}},
        {{"a delay", [](Awake& a) { a.SetDelay("0", "0", "30"); a.Activate(); }, true},
         {"Postpone", [](Awake& a) { a.form().Input(a.form().PostponeButton, user::Click{}); }, true},
         {"the countdown closed", [](Awake& a) { a.form().Input(a.form().CountdownWindow, user::CloseBox{}); }, false}},
        {{"a delay", [](Awake& a) { a.SetDelay("0", "5", "0"); a.Activate(); }, true},
         {"slept through its moment: the last minute", [](Awake& a) { a.run.time.Sleep(10 * 60'000); }, true},
         {"the last minute ran out: the action", [](Awake& a) { a.run.time.Advance(60'000); }, false}},
        {{"a chosen time", [](Awake& a) { a.PickMoment(kStart + 2.0 / 24); a.Activate(); }, true},
         {"the main window's Cancel", [](Awake& a) { a.form().Input(a.form().Button2, user::Click{}); }, false}},
        {{"a delay", [](Awake& a) { a.SetDelay("2", "0", "0"); a.Activate(); }, true},
         {"the window closed another way", [](Awake& a) { a.form().Close(); }, false}},
    };
    for (const auto& path : paths) {
        Awake a;
        for (const Step& step : path) {
            SCOPED_TRACE(step.what);
            step.act(a);
            EXPECT_EQ(a.Held(), step.held);
            EXPECT_LE(a.run.awake.holds, 1) << "held twice";
            EXPECT_GE(a.run.awake.holds, 0) << "let go of a hold it did not have";
        }
    }
}

TEST(KeepAwake, TheReasonSaysWhatComesWhenAndFollowsIt) {
    Awake a;
    a.form().Input(a.form().RadioButton2, user::Check{});
    a.SetDelay("2", "0", "0");
    a.Activate();
    a.Activate(); // unchanged: the hold stands as it is
    a.run.time.Advance(90 * 60'000);
    a.form().Input(a.form().PostponeButton, user::Click{}); // 23:00 becomes 23:10
    EXPECT_EQ(a.run.awake.calls, (std::vector<std::string>{"hold Restart at 23:00", "allow", "hold Restart at 23:10"}));
}

TEST(KeepAwake, TheRequestComesBeforeTheHoldIsLetGo) {
    Awake a;
    bool heldDuringRequest = false;
    a.run.power.during = [&a, &heldDuringRequest] { heldDuringRequest = a.Held(); };
    a.SetDelay("0", "0", "5");
    a.Activate();
    a.run.time.Advance(5'000);
    ASSERT_EQ(a.run.power.requests.size(), 1u);
    EXPECT_TRUE(heldDuringRequest) << "letting go may wait on the session bus: it comes after the request";
    EXPECT_FALSE(a.Held());
}

} // namespace
} // namespace vesperon
