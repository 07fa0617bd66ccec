// While something is armed the computer is kept from idle sleep, with what
// is coming as the reason; the moment nothing is armed it may sleep again.
// Never two holds at once. And it is woken for the moment, a minute before
// it, wherever the moment moves.
#include "User.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesperon {
namespace {

using testing::FormFixture;
using testing::kHour;
using testing::kMinute;
using testing::kSecond;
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
    // The new reason is held before the old one is let go.
    EXPECT_EQ(a.run.awake.calls, (std::vector<std::string>{"hold Restart at 23:00", "renew Restart at 23:10"}));
}

using Wakes = std::vector<std::optional<Instant>>;

// Each trigger's moment, less the minute of the last countdown, followed
// wherever it moves; taken back with the hold.
TEST(KeepAwake, WakesAMinuteBeforeADelaysMomentWhereverItMoves) {
    Awake a;
    const Instant start = a.run.time.UtcNow();
    a.SetDelay("2", "0", "0");
    a.Activate();
    const Instant moment = start + 2 * kHour;
    EXPECT_EQ(a.run.awake.wakes, (Wakes{moment - kMinute}));
    a.run.time.Advance(30 * kMinute);
    EXPECT_EQ(a.run.awake.wakes.size(), 1u) << "moved while the moment stood";
    // The wall clock a little off the timers' own clock (as it drifts, or
    // is corrected by a few hundred milliseconds) is no move.
    a.run.time.JumpWallClock(300);
    a.run.time.Advance(kSecond);
    EXPECT_EQ(a.run.awake.wakes.size(), 1u) << "moved for a drift";
    // The wall clock set an hour on: the delay is elapsed time, so its
    // moment is an hour later on the clock the system's wake follows.
    a.run.time.JumpWallClock(kHour);
    a.run.time.Advance(kSecond);
    const Instant later = moment + 300 + kHour;
    EXPECT_EQ(a.run.awake.wakes.back(), later - kMinute);
    a.form().Input(a.form().PostponeButton, user::Click{});
    EXPECT_EQ(a.run.awake.wakes.back(), later + 10 * kMinute - kMinute);
    const Instant rearmed = a.run.time.UtcNow();
    a.SetDelay("3", "0", "0");
    a.Activate();
    EXPECT_EQ(a.run.awake.wakes.back(), rearmed + 3 * kHour - kMinute);
    a.form().Input(a.form().CancelButton, user::Click{});
    EXPECT_EQ(a.run.awake.wakes.back(), std::nullopt);
    EXPECT_EQ(a.run.awake.wakes.size(), 5u);
}

TEST(KeepAwake, WakesAMinuteBeforeAChosenTimeAsTheZoneMovesIt) {
    Awake a;
    const Instant start = a.run.time.UtcNow(); // 21:00:00.600, UTC
    a.PickMoment(kStart + 2.0 / 24);           // 23:00 (the picker keeps whole seconds)
    a.Activate();
    const Instant moment = start - 600 + 2 * kHour;
    EXPECT_EQ(a.run.awake.wakes, (Wakes{moment - kMinute}));
    // The clock set: the chosen time keeps its instant, which the system's
    // absolute wake follows by itself.
    a.run.time.JumpWallClock(20 * kMinute);
    a.run.time.Advance(kSecond);
    EXPECT_EQ(a.run.awake.wakes.size(), 1u);
    // A zone an hour east: 23:00 there comes an hour sooner.
    a.run.time.SetZone({"UTC+1", 60, {}});
    a.run.time.Advance(kSecond);
    EXPECT_EQ(a.run.awake.wakes.back(), moment - kHour - kMinute);
    a.form().Input(a.form().Button2, user::Click{}); // the main window's Cancel
    EXPECT_EQ(a.run.awake.wakes, (Wakes{moment - kMinute, moment - kHour - kMinute, std::nullopt}));
}

// Within the last minute a sleep would put the action off until someone
// wakes the computer: there the wake is the moment itself, and a sleep then
// gives the last minute on waking, as it does without a wake.
TEST(KeepAwake, InTheLastMinuteWakesAtTheMomentItself) {
    Awake a;
    const Instant start = a.run.time.UtcNow();
    a.SetDelay("0", "0", "30");
    a.Activate();
    EXPECT_EQ(a.run.awake.wakes, (Wakes{start + 30 * kSecond}));

    Awake b;
    const Instant armed = b.run.time.UtcNow();
    b.SetDelay("0", "5", "0");
    b.Activate();
    b.run.time.Advance(4 * kMinute + kSecond); // the last minute has begun
    EXPECT_EQ(b.run.awake.wakes, (Wakes{armed + 4 * kMinute, armed + 5 * kMinute}));
    b.run.time.Sleep(10 * kMinute); // slept through: the last minute from waking
    const Instant woken = b.run.time.UtcNow();
    EXPECT_EQ(b.run.awake.wakes.back(), woken + kMinute);
    b.run.time.Advance(kMinute); // the action
    ASSERT_EQ(b.Requests(), 1u);
    EXPECT_EQ(b.run.awake.wakes.back(), std::nullopt);
    EXPECT_FALSE(b.Held());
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
