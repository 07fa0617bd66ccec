// Choosing the trigger: the window at start, with nothing chosen, and
// what choosing Set Time or Set Delay shows and fills.
#include "Window.h"

#include <gtest/gtest.h>

namespace vesperon {
namespace {

using testing::At;
using testing::DelayGroup;
using testing::ExpectShown;
using testing::kDay;
using testing::kSecond;
using testing::TimeGroup;
using testing::Window;

TEST_F(Window, StartsIdleWithNothingChosen) {
    EXPECT_TRUE(form().RadioButton1.Checked());
    EXPECT_FALSE(form().RadioButton2.Checked());
    EXPECT_EQ(form().RadioGroup2.ItemIndex(), -1);
    ExpectShown(TimeGroup(form()), false);
    ExpectShown(DelayGroup(form()), false);
    EXPECT_EQ(Status(), "Not Active");
    EXPECT_EQ(TimeLeftText(), "Not Selected");
    EXPECT_FALSE(Armed());
    EXPECT_EQ(form().Timer1.GetInterval(), 1'000u);
    EXPECT_TRUE(form().Timer2.Enabled());

    // The display ticks, but counts nothing while the action timer is off.
    fx.time.Advance(5 * kSecond);
    EXPECT_EQ(form().Label25.Caption(), "0");
    EXPECT_EQ(TimeLeftText(), "Not Selected");
}

TEST_F(Window, ChoosingSetTimeShowsTheTimeGroupAndFillsThePickersWithNow) {
    ASSERT_DOUBLE_EQ(fx.time.LocalNow(), At(kDay + 100, 12, 0, 0, 750));
    ChooseTrigger(0);
    ExpectShown(TimeGroup(form()), true);
    ExpectShown(DelayGroup(form()), false);
    // The time picker keeps its date and takes the time of day, cut to the
    // second; the date picker keeps its time of day and takes today's date.
    // Both were designed at 5 October 2007 20:04:48.474.
    EXPECT_DOUBLE_EQ(form().DateTimePicker1.DateTime(), At(kDay, 12, 0, 0));
    EXPECT_DOUBLE_EQ(form().DateTimePicker2.DateTime(), At(kDay + 100, 20, 4, 48, 474));
}

TEST_F(Window, SwitchingTriggersMovesBetweenGroupsAndRefillsThePickers) {
    form().Edit2.SetTextByUser("17");
    ChooseTrigger(1);
    ExpectShown(DelayGroup(form()), true);
    ExpectShown(TimeGroup(form()), false);
    EXPECT_EQ(form().Edit2.Text(), "17");

    fx.time.Advance(3 * 3'600 * kSecond);
    ChooseTrigger(0);
    ExpectShown(TimeGroup(form()), true);
    ExpectShown(DelayGroup(form()), false);
    EXPECT_DOUBLE_EQ(form().DateTimePicker1.DateTime(), At(kDay, 15, 0, 0)) << "now, three hours on, to the second";
    EXPECT_EQ(form().Edit2.Text(), "17");
}

TEST_F(Window, ChoosingTheItemAlreadyChosenIsNoClick) {
    ChooseTrigger(0);
    const Moment filled = form().DateTimePicker1.DateTime();
    int told = 0;
    form().RadioGroup2.SetChangedObserver([&told] { ++told; });
    fx.time.Advance(3 * 3'600 * kSecond);
    ChooseTrigger(0); // no click: the pickers are not filled again
    EXPECT_DOUBLE_EQ(form().DateTimePicker1.DateTime(), filled);
    EXPECT_EQ(told, 1) << "the widgets are told what the group holds";
    ChooseTrigger(1);
    ExpectShown(DelayGroup(form()), true);
}

} // namespace
} // namespace vesperon
