// The window's one entry point for what the user does: each input goes
// to its control's handler, or changes nothing.
#include "Window.h"

#include "TimeArithmetic.h"

#include <gtest/gtest.h>

namespace vesperon {
namespace {

using testing::At;
using testing::kDay;
using testing::Window;

TEST_F(Window, KeyPressesGoToTheirHandlerOnly) {
    struct Case {
        TEdit& field;
        char16_t key;
        char16_t letThrough;
        std::size_t messages;
    };
    const Case cases[] = {
        {form().Edit1, u'7', u'7', 0},
        {form().Edit1, u'\b', u'\b', 0},
        {form().Edit1, u'x', 0, 1},
        {form().Edit2, u'x', u'x', 0}, // no key handler: the field takes it as typed
        {form().Edit3, u'\r', u'\r', 0},
    };
    for (const Case& c : cases) {
        fx.dialogs.messages.clear();
        EXPECT_EQ(form().Input(c.field, user::KeyPress{c.key}), c.letThrough) << c.field.Name();
        EXPECT_EQ(fx.dialogs.messages.size(), c.messages) << c.field.Name();
        EXPECT_EQ(form().TakesKeyPresses(c.field), &c.field == &form().Edit1);
    }
}

TEST_F(Window, InputOfTheWrongKindForAControlChangesNothing) {
    form().Input(form().Label20, user::EditText{"typed"});
    form().Input(form().Edit1, user::ChooseItem{1});
    form().Input(form().Panel1, user::Click{});
    form().Input(form().RadioGroup2, user::PickValue{At(kDay, 1, 0, 0)});
    EXPECT_EQ(form().Label20.Caption(), "Not Active");
    EXPECT_EQ(form().RadioGroup2.ItemIndex(), -1);
    EXPECT_TRUE(fx.dialogs.errors.empty());
    EXPECT_EQ(form().Input(form().Label23, user::KeyPress{u'x'}), u'x');
}

TEST_F(Window, APickedValueIsShownAsTheModelTookIt) {
    ChooseTrigger(0);
    TDateTimePicker& date = form().DateTimePicker2;
    date.SetDateTime(kDay); // midnight: the day 0 would make it the value 0
    const Moment before = date.DateTime();
    int told = 0;
    date.SetChangedObserver([&told] { ++told; });

    form().Input(date, user::PickValue{0.0}); // refused: the widget shows the old value again
    EXPECT_DOUBLE_EQ(date.DateTime(), before);
    EXPECT_EQ(told, 1);
    ASSERT_EQ(fx.dialogs.errors.size(), 1u);
    EXPECT_EQ(fx.dialogs.errors[0], "You must be in ShowCheckbox mode to set to this date.");

    form().Input(date, user::PickValue{At(kDay + 120, 3, 0, 0)});
    EXPECT_DOUBLE_EQ(date.DateTime(), kDay + 120) << "the date picked, at the midnight it had";
    EXPECT_EQ(told, 2);
}

} // namespace
} // namespace vesperon
