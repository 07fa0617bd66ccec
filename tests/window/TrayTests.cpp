// The tray icon: its click shows and hides the main window, and its hint
// says what comes when.
#include "Window.h"
#include "ZonedWindow.h"

#include <gtest/gtest.h>

namespace vesperon {
namespace {

using testing::Local;
using testing::Wall;
using testing::Window;
using testing::ZonedWindow;
using testing::kHour;
using testing::kMinute;
using testing::kSecond;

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

// While armed the tray hint says what comes when, on the wall clock; idle
// it is the program's name alone.
TEST(TrayHint, SaysWhatComesWhenWhileArmed) {
    ZonedWindow w(Wall(2024, 6, 1, 12, 0), testing::Berlin2024());
    TTrayIcon& tray = w.form().TrayIcon1;
    EXPECT_EQ(tray.Hint(), "Vesperon");
    w.form().Input(w.form().RadioButton1, user::Check{});
    EXPECT_EQ(tray.Hint(), "Vesperon") << "nothing armed yet";

    w.SetDelay("0", "10", "0");
    w.Activate();
    EXPECT_EQ(tray.Hint(), "Vesperon\nShutdown at 12:10");
    w.form().Input(w.form().RadioButton2, user::Check{});
    EXPECT_EQ(tray.Hint(), "Vesperon\nRestart at 12:10");
    // The wall clock set an hour on: the delay ends an hour later by it.
    w.run.time.JumpWallClock(kHour);
    w.run.time.Advance(kSecond);
    EXPECT_EQ(tray.Hint(), "Vesperon\nRestart at 13:10");

    w.PickMoment(Local(Wall(2024, 6, 1, 15, 30)));
    w.Activate();
    EXPECT_EQ(tray.Hint(), "Vesperon\nRestart at 15:30");
    w.run.time.Advance(2 * kHour + 30 * kMinute - kSecond);
    EXPECT_EQ(w.Requests(), 1u);
    EXPECT_EQ(tray.Hint(), "Vesperon");
}

TEST(TrayHint, IsTheNameAloneOnceTheWindowCloses) {
    ZonedWindow w(Wall(2024, 6, 1, 12, 0), testing::Berlin2024());
    w.form().Input(w.form().RadioButton1, user::Check{});
    w.SetDelay("1", "0", "0");
    w.Activate();
    EXPECT_EQ(w.form().TrayIcon1.Hint(), "Vesperon\nShutdown at 13:00");
    w.form().Input(w.form().Button2, user::Click{});
    EXPECT_EQ(w.form().TrayIcon1.Hint(), "Vesperon");
}

} // namespace
} // namespace vesperon
