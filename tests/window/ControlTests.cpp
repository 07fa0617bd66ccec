// The controls' own rules: the date-time pickers and the pair of radio
// buttons.
#include "Layout.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <exception>

namespace vesperon {
namespace {

using testing::At;
using testing::kDay;

TEST(Picker, DateAndTimeAssignmentsKeepTheOtherPart) {
    TDateTimePicker picker(layout::Row("DateTimePicker1"), At(kDay, 20, 4, 48));
    picker.SetDate(At(kDay + 3, 1, 2, 3));
    EXPECT_DOUBLE_EQ(picker.DateTime(), At(kDay + 3, 20, 4, 48));
    picker.SetTime(At(kDay - 40, 6, 30, 0));
    EXPECT_DOUBLE_EQ(picker.DateTime(), At(kDay + 3, 6, 30, 0));
    picker.SetShownPartByUser(At(kDay + 9, 7, 0, 0)); // a time picker edits only the time
    EXPECT_DOUBLE_EQ(picker.DateTime(), At(kDay + 3, 7, 0, 0));

    TDateTimePicker datePicker(layout::Row("DateTimePicker2"), At(kDay, 20, 0, 0));
    datePicker.SetShownPartByUser(At(kDay + 9, 7, 0, 0)); // a date picker edits only the date
    EXPECT_DOUBLE_EQ(datePicker.DateTime(), At(kDay + 9, 20, 0, 0));
}

// A value the front end's control cannot show is refused, by program and
// by user alike, and the picker keeps its value; after a refused edit the
// control is told to show that value again.
TEST(Picker, AValueItsControlRefusesLeavesTheModelUnchanged) {
    TDateTimePicker picker(layout::Row("DateTimePicker2"), At(kDay, 0, 0, 0));
    picker.SetAcceptor([](Moment value) { return value < kDay + 10; });
    int shown = 0;
    picker.SetChangedObserver([&shown] { ++shown; });
    try {
        picker.SetDateTime(At(kDay + 20, 0, 0, 0));
        FAIL() << "taken";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Failed to set calendar date or time");
    }
    EXPECT_DOUBLE_EQ(picker.DateTime(), kDay);
    EXPECT_EQ(shown, 0);
    EXPECT_THROW(picker.EditByUser(At(kDay + 20, 0, 0, 0)), std::exception);
    EXPECT_DOUBLE_EQ(picker.DateTime(), kDay);
    EXPECT_EQ(shown, 1);
    picker.SetDateTime(At(kDay + 5, 0, 0, 0));
    EXPECT_DOUBLE_EQ(picker.DateTime(), kDay + 5);
}

TEST(Picker, RefusesTheValueZero) {
    TDateTimePicker picker(layout::Row("DateTimePicker2"), At(kDay, 0, 0, 0));
    try {
        picker.SetDate(0.0);
        FAIL() << "zero taken";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "You must be in ShowCheckbox mode to set to this date");
    }
    EXPECT_DOUBLE_EQ(picker.DateTime(), kDay);
}

TEST(RadioButtons, FormOneExclusivePair) {
    testing::FormFixture fx(At(kDay, 9, 0, 0));
    TForm2& f = *fx.form;
    f.RadioButton2.SetChecked(true);
    EXPECT_FALSE(f.RadioButton1.Checked());
    f.RadioButton1.SetCheckedByUser();
    EXPECT_FALSE(f.RadioButton2.Checked());
    EXPECT_TRUE(f.RadioButton1.Checked());
}

} // namespace
} // namespace vesperon
