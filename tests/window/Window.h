#pragma once

// The main window, with every outside service faked, as the user sees it.
// It starts three quarters of a second past noon on a day in 2008: past
// the half, so a second rounded where it should be cut shows.
#include "Fakes.h"
#include "Moments.h"
#include "TForm2.h"
#include "User.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesperon::testing {

inline constexpr double kDay = 39360.0; // 5 October 2007

class Window : public ::testing::Test, protected User {
protected:
    Window() : User{fixture_}, fixture_(At(kDay + 100, 12, 0, 0, 750)) {}

    bool Armed() { return form().Timer1.Enabled(); }

private:
    FormFixture fixture_;
};

// The controls of each trigger.
inline std::vector<TControl*> TimeGroup(TForm2& f) {
    return {&f.Label4, &f.DateTimePicker1, &f.DateTimePicker2};
}
inline std::vector<TControl*> DelayGroup(TForm2& f) {
    return {&f.Label5, &f.Label6, &f.Label7, &f.Label8, &f.Edit1, &f.Edit2, &f.Edit3};
}
inline void ExpectShown(const std::vector<TControl*>& group, bool shown) {
    for (const TControl* control : group) EXPECT_EQ(control->Visible(), shown) << control->Name();
}

} // namespace vesperon::testing
