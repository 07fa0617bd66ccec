#include "Fakes.h"
#include "Layout.h"
#include "Moments.h"
#include "TForm2.h"
#include "User.h"
#include "TimeArithmetic.h"

#include "Error.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace vesperon {
namespace {

using testing::FormFixture;

constexpr double kDay = 39360.0; // 5 October 2007
using testing::kSecond;

using testing::At;

using testing::User;

class Window : public ::testing::Test, protected User {
protected:
    Window() : User{fixture_}, fixture_(At(kDay + 100, 12, 0, 0, 250)) {}

    bool Armed() { return form().Timer1.Enabled(); }

private:
    FormFixture fixture_;
};

std::vector<TControl*> TimeGroup(TForm2& f) {
    return {&f.Label4, &f.DateTimePicker1, &f.DateTimePicker2};
}
std::vector<TControl*> DelayGroup(TForm2& f) {
    return {&f.Label5, &f.Label6, &f.Label7, &f.Label8, &f.Edit1, &f.Edit2, &f.Edit3};
}
void ExpectShown(const std::vector<TControl*>& group, bool shown) {
    for (const TControl* control : group) EXPECT_EQ(control->Visible(), shown) << control->Name();
}

// ---- Start ----------------------------------------------------------------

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

TEST_F(Window, ActivateBeforeATriggerChangesNothing) {
    Activate();
    fx.time.Advance(10 * kSecond);
    EXPECT_FALSE(Armed());
    EXPECT_EQ(Status(), "Not Active");
    EXPECT_EQ(TimeLeftText(), "Not Selected");
    EXPECT_TRUE(fx.dialogs.errors.empty());
}

TEST_F(Window, ModelMatchesTheLayoutTable) {
    // Every control the table places is a member with the same caption and
    // initial visibility, so both front ends realise one window.
    const std::vector<std::pair<const TControl*, std::string>> members = {
        {&form().Label1, form().Label1.Caption()},       {&form().Label4, form().Label4.Caption()},
        {&form().Label5, form().Label5.Caption()},       {&form().Label20, form().Label20.Caption()},
        {&form().Label23, form().Label23.Caption()},     {&form().Label25, form().Label25.Caption()},
        {&form().Edit1, form().Edit1.Text()},            {&form().Button1, form().Button1.Caption()},
        {&form().Button2, form().Button2.Caption()},     {&form().RadioButton1, form().RadioButton1.Caption()},
        {&form().RadioGroup2, form().RadioGroup2.Caption()},
    };
    for (const auto& [control, caption] : members) {
        const layout::ControlRow* row = layout::Find(control->Name());
        ASSERT_NE(row, nullptr) << control->Name();
        EXPECT_EQ(row->caption, caption) << control->Name();
        EXPECT_EQ(row->visible, control->Visible()) << control->Name();
    }
    EXPECT_EQ(layout::Find("RadioGroup2")->items[0], form().RadioGroup2.Items()[0]);
    EXPECT_EQ(layout::Find("RadioGroup2")->items[1], form().RadioGroup2.Items()[1]);
    EXPECT_EQ(layout::Controls().size(), 35u);
}

TEST_F(Window, KnowsEveryControlOfTheTableByName) {
    for (const layout::ControlRow& row : layout::Controls()) {
        TControl& control = form().Control(row);
        EXPECT_EQ(control.Name(), row.name);
        EXPECT_EQ(form().Control(row.name), &control) << row.name;
    }
    EXPECT_EQ(form().Control("Label24"), nullptr);
    EXPECT_EQ(form().Control("TrayIcon1"), nullptr) << "the tray icon has no place in the window";
}

// ---- The one entry point for user input ------------------------------------------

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
    EXPECT_DOUBLE_EQ(date.DateTime(), WithDateOf(kDay + 120, before));
    EXPECT_EQ(told, 2);
}

// ---- What the table tells both front ends -------------------------------------------

TEST(Layout, TabOrderAndRadioPairs) {
    std::vector<std::string_view> names;
    for (const layout::ControlRow* row : layout::InTabOrder()) names.push_back(row->name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"RadioGroup1", "RadioButton1", "RadioButton2", "RadioGroup2",
                                                    "DateTimePicker1", "Edit1", "Edit2", "Edit3", "Panel1",
                                                    "Button1", "Button2", "DateTimePicker2"}));
    for (const layout::ControlRow& row : layout::Controls()) {
        EXPECT_EQ(layout::JoinsPreviousGroup(row), row.name == "RadioButton2") << row.name;
    }
    EXPECT_EQ(layout::ParentOf(layout::Row("Label9")), &layout::Row("Panel1"));
    EXPECT_EQ(layout::ParentOf(layout::Row("Panel1")), nullptr);
    EXPECT_THROW(layout::Row("Label24"), Error);
}

TEST(Layout, RadioGroupItemsShareTheRoomBelowTheCaption) {
    struct Case {
        int dpi, width, height, lineHeight;
        std::size_t item;
        layout::Rect place;
    };
    const Case cases[] = {
        {96, 132, 89, 13, 0, {8, 14, 122, 35}},
        {96, 132, 89, 13, 1, {8, 49, 122, 35}},
        {96, 132, 90, 13, 0, {8, 14, 122, 36}},  // an even room
        {96, 132, 88, 13, 1, {8, 49, 122, 35}},  // the odd pixel splits above
        {144, 198, 134, 20, 0, {12, 21, 183, 54}},
        {144, 198, 134, 20, 1, {12, 75, 183, 54}},
    };
    const layout::ControlRow& group = layout::Row("RadioGroup2");
    EXPECT_EQ(layout::ItemCount(group), 2u);
    for (const Case& c : cases) {
        EXPECT_EQ(layout::ItemPlace(group, c.item, c.width, c.height, c.lineHeight, c.dpi), c.place)
            << c.dpi << " dpi, " << c.height << " high, item " << c.item;
    }
    EXPECT_EQ(layout::ItemCount(layout::Row("RadioGroup1")), 0u);
}

TEST(Layout, ScalesLikeTheWindowSystem) {
    const std::array<std::array<int, 3>, 6> cases{{
        {13, 96, 13}, {13, 144, 20}, {8, 120, 10}, {-13, 144, -20}, {0, 192, 0}, {513, 192, 1026},
    }};
    for (const auto& [design, dpi, pixels] : cases) EXPECT_EQ(layout::Scaled(design, dpi), pixels) << design << " at " << dpi;
}

// ---- Trigger choice ---------------------------------------------------------

TEST_F(Window, ChoosingSetTimeShowsTheTimeGroupAndFillsThePickersWithNow) {
    const Moment now = fx.time.LocalNow();
    ChooseTrigger(0);
    ExpectShown(TimeGroup(form()), true);
    ExpectShown(DelayGroup(form()), false);
    // The time picker keeps its date and takes the time of day, cut to the
    // second; the date picker keeps its time of day and takes today's date.
    EXPECT_DOUBLE_EQ(form().DateTimePicker1.DateTime(), WithDateOf(TForm2::kPickerDesignValue, TruncateToSecond(now)));
    EXPECT_DOUBLE_EQ(form().DateTimePicker2.DateTime(),
                     WithDateOf(static_cast<double>(DayNumberOf(now)), TForm2::kPickerDesignValue));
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
    EXPECT_DOUBLE_EQ(form().DateTimePicker1.DateTime() - std::trunc(form().DateTimePicker1.DateTime()),
                     TruncateToSecond(fx.time.LocalNow()) - std::trunc(fx.time.LocalNow()));
    EXPECT_EQ(form().Edit2.Text(), "17");
}

// ---- Set Delay --------------------------------------------------------------

struct DelayCase {
    const char *h, *m, *s;
    Interval interval;
    const char* firstDisplay;
};

TEST_F(Window, SetDelayArmsTheExactIntervalAndFiresOnceWhenItEnds) {
    const DelayCase cases[] = {
        {"1", "30", "0", 5'400'000, "1:29:59"},
        {"0", "0", "2", 2'000, "0:0:1"},
        {"1", "-5", "0", 3'300'000, "0:54:59"},
        {"  0", "+1", "$A", 70'000, "0:1:9"},
        {"0", "0x2", "-60", 60'000, "0:0:59"},
        {"1193", "2", "47", 4'294'967'000, "1193:2:46"},
    };
    for (const auto& c : cases) {
        FormFixture run(At(kDay, 8, 0, 0, 400));
        User user{run};
        TForm2& f = user.form();
        user.SetDelay(c.h, c.m, c.s);
        user.Activate();
        ASSERT_TRUE(run.dialogs.errors.empty()) << run.dialogs.errors[0];
        SCOPED_TRACE(std::string(c.h) + ":" + c.m + ":" + c.s);

        EXPECT_EQ(f.Timer1.GetInterval(), c.interval);
        EXPECT_EQ(f.Label20.Caption(), "Countdown Active");
        run.time.Advance(kSecond); // the first display comes one whole second in
        EXPECT_EQ(f.Label23.Caption(), c.firstDisplay);

        run.time.Advance(static_cast<std::int64_t>(c.interval) - kSecond - 1);
        EXPECT_TRUE(run.power.requests.empty()) << "fired early";
        run.time.Advance(1);
        ASSERT_EQ(run.power.requests.size(), 1u) << "not fired on time";
        EXPECT_EQ(run.power.requests[0], kShutdownFlags);
        EXPECT_EQ(run.host.closes, 1);
        run.time.Advance(static_cast<std::int64_t>(c.interval) * 2);
        EXPECT_EQ(run.power.requests.size(), 1u);
        EXPECT_EQ(run.time.RunningTimers(), 0u);
    }
}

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

struct RefusedDelay {
    const char *h, *m, *s;
    const char* report;
};

TEST_F(Window, RefusedFieldsReportAndArmNothing) {
    const RefusedDelay cases[] = {
        {"", "0", "0", "'' is not a valid integer value."},
        {"1", "ten", "0", "'ten' is not a valid integer value."},
        {"1", "0", "5 ", "'5 ' is not a valid integer value."},
        {"2147483648", "0", "0", "'2147483648' is not a valid integer value."},
        {"0", "0", "0", "The delay must be at least one second."},
        {"0", "0", "-1", "The delay must be at least one second."},
        {"1194", "0", "0", "The delay must not be longer than 1193 hours, 2 minutes and 47 seconds."},
        {"1193", "2", "48", "The delay must not be longer than 1193 hours, 2 minutes and 47 seconds."},
    };
    for (const auto& c : cases) {
        FormFixture run(At(kDay, 8, 0, 0));
        User user{run};
        TForm2& f = user.form();
        user.SetDelay(c.h, c.m, c.s);
        user.Activate();
        SCOPED_TRACE(std::string(c.h) + ":" + c.m + ":" + c.s);

        EXPECT_EQ(run.dialogs.errors, std::vector<std::string>{c.report});
        EXPECT_FALSE(f.Timer1.Enabled());
        EXPECT_EQ(f.Timer1.GetInterval(), 1'000u);
        EXPECT_EQ(f.Label20.Caption(), "Not Active");
        run.time.Advance(5 * kSecond);
        EXPECT_EQ(f.Label23.Caption(), "Not Selected");
        EXPECT_TRUE(run.power.requests.empty());
    }
}

TEST_F(Window, ARefusedReactivationLeavesTheArmedCountdownRunning) {
    SetDelay("0", "1", "0");
    Activate();
    fx.time.Advance(10 * kSecond);
    form().Edit1.SetTextByUser("x");
    Activate();
    EXPECT_EQ(fx.dialogs.errors, std::vector<std::string>{"'x' is not a valid integer value."});
    EXPECT_EQ(form().Timer1.GetInterval(), 60'000u);
    EXPECT_EQ(Status(), "Countdown Active");
    ExpectFiresIn(50 * kSecond);
}

// ---- Re-activation ------------------------------------------------------------

TEST_F(Window, ReactivatingWithANewDelayRestartsPeriodAndTimeLeft) {
    SetDelay("0", "1", "0");
    Activate();
    fx.time.Advance(10 * kSecond);
    EXPECT_EQ(TimeLeftText(), "0:0:50");

    form().Edit2.SetTextByUser("2");
    Activate();
    EXPECT_EQ(form().Timer1.GetInterval(), 120'000u);
    fx.time.Advance(kSecond);
    EXPECT_EQ(TimeLeftText(), "0:1:59");
    fx.time.Advance(kSecond);
    EXPECT_EQ(TimeLeftText(), "0:1:58");

    // The new period runs from the second activation: 120 s after it, not
    // 60 s after the first.
    ExpectFiresIn(120 * kSecond - 2 * kSecond);
}

TEST_F(Window, ReactivatingWithTheSameDelayLeavesThePeriodAlone) {
    SetDelay("0", "1", "0");
    Activate();
    fx.time.Advance(10 * kSecond);
    Activate();
    fx.time.Advance(kSecond);
    EXPECT_EQ(TimeLeftText(), "0:0:49");
    ExpectFiresIn(49 * kSecond);
}

// ---- Set Time -----------------------------------------------------------------

TEST_F(Window, SetTimeArmsTheDistanceToTheChosenMoment) {
    const Moment now = fx.time.LocalNow();
    struct Case {
        const char* what;
        Moment target;
        std::int64_t ms;
    };
    const Case cases[] = {
        {"in an hour", now + 1.0 / 24, 3'600'000},
        {"tomorrow", now + 1, 86'400'000},
        {"in 49 days 17:02:47", TruncateToSecond(now) + 49 + (17 * 3600 + 2 * 60 + 47) / 86'400.0, 4'294'967'000},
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
        // second (now is a quarter of a second past one).
        EXPECT_NEAR(static_cast<double>(f.Timer1.GetInterval()), static_cast<double>(c.ms - 250), 1.0);
        // The time picker now holds the chosen date and time together.
        EXPECT_DOUBLE_EQ(TruncateToSecond(f.DateTimePicker1.DateTime()), TruncateToSecond(c.target));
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

// ---- Firing -------------------------------------------------------------------

TEST_F(Window, RestartAsksForARebootNeverAPowerOff) {
    form().Input(form().RadioButton2, user::Check{});
    EXPECT_FALSE(form().RadioButton1.Checked());
    SetDelay("0", "0", "3");
    Activate();
    fx.time.Advance(3 * kSecond);
    EXPECT_EQ(fx.power.requests, std::vector<ExitFlags>{kRestartFlags});
    EXPECT_EQ(fx.host.closes, 1);
}

TEST_F(Window, ClosingWhileArmedMakesNoRequest) {
    SetDelay("0", "0", "5");
    Activate();
    fx.time.Advance(2 * kSecond);
    form().Input(form().Button2, user::Click{});
    EXPECT_EQ(fx.host.closes, 1);
    fx.time.Advance(60 * kSecond);
    EXPECT_EQ(Requests(), 0u);
    EXPECT_EQ(fx.time.RunningTimers(), 0u);
}

TEST_F(Window, ASlowRequestCannotBringASecondOne) {
    SetDelay("0", "0", "1");
    Activate();
    // The request takes ten periods of the timer before it returns.
    fx.power.during = [this, first = true]() mutable {
        if (!first) return;
        first = false;
        fx.time.Advance(10 * kSecond);
    };
    fx.time.Advance(kSecond);
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(fx.host.closes, 1);
}

TEST_F(Window, TimerFiresWhileAModalMessageIsOpen) {
    SetDelay("0", "0", "2");
    Activate();
    fx.dialogs.whileOpen = [this] { fx.time.Advance(30 * kSecond); };
    EXPECT_EQ(Type(u'a'), 0);
    EXPECT_EQ(fx.dialogs.messages, std::vector<std::string>{"Only AlphaNumerical input!"});
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(fx.host.closes, 1);
}

TEST_F(Window, ARefusedRequestIsReportedThenTheWindowCloses) {
    fx.power.outcome = {false, "The system refused to power off: Access denied"};
    int closesWhileReportOpen = -1;
    fx.dialogs.whileOpen = [this, &closesWhileReportOpen] {
        closesWhileReportOpen = fx.host.closes;
        fx.time.Advance(10 * kSecond); // the user takes a while to read it
    };
    SetDelay("0", "0", "1");
    Activate();
    fx.time.Advance(kSecond);
    EXPECT_EQ(fx.dialogs.errors, std::vector<std::string>{"The system refused to power off: Access denied."});
    EXPECT_EQ(closesWhileReportOpen, 0);
    EXPECT_EQ(fx.host.closes, 1);
    EXPECT_EQ(Requests(), 1u);
}

// ---- Timers the system cannot give ---------------------------------------------

TEST_F(Window, NoTimerAvailableLeavesEverythingAsItWas) {
    SetDelay("0", "0", "30");
    fx.time.RefuseStarts(1);
    Activate();
    EXPECT_EQ(fx.dialogs.errors, std::vector<std::string>{"Not enough timers available."});
    EXPECT_FALSE(Armed());
    EXPECT_EQ(form().Timer1.GetInterval(), 1'000u);
    EXPECT_EQ(Status(), "Not Active");
    fx.time.Advance(60 * kSecond);
    EXPECT_EQ(TimeLeftText(), "Not Selected");
    EXPECT_EQ(Requests(), 0u);

    // Once a timer can be had again, Activate works.
    Activate();
    EXPECT_EQ(Status(), "Countdown Active");
}

TEST_F(Window, NoTimerForAReactivationKeepsTheArmedPeriod) {
    SetDelay("0", "1", "0");
    Activate();
    fx.time.Advance(10 * kSecond);
    form().Edit2.SetTextByUser("5");
    fx.time.RefuseStarts(1);
    Activate();
    EXPECT_EQ(fx.dialogs.errors, std::vector<std::string>{"Not enough timers available."});
    EXPECT_EQ(form().Timer1.GetInterval(), 60'000u);
    fx.time.Advance(50 * kSecond);
    EXPECT_EQ(Requests(), 1u);
}

// ---- Digit filter and tray ---------------------------------------------------------

TEST_F(Window, HoursFieldTakesOnlyDigitsAndBackspace) {
    struct KeyCase {
        char16_t key;
        bool passes;
    };
    const KeyCase cases[] = {
        {u'0', true},  {u'5', true},  {u'9', true},   {8, true},      // backspace
        {u'a', false}, {u'-', false}, {u' ', false},  {u'$', false},
        {13, false},   {27, false},   {22, false},                    // Enter, Escape, Ctrl+V
        {u'\u0663', false},                                           // a digit of another script
    };
    for (const auto& c : cases) {
        fx.dialogs.messages.clear();
        const char16_t after = Type(c.key);
        EXPECT_EQ(after, c.passes ? c.key : 0) << static_cast<int>(c.key);
        EXPECT_EQ(fx.dialogs.messages.size(), c.passes ? 0u : 1u) << static_cast<int>(c.key);
        if (!c.passes) {
            EXPECT_EQ(fx.dialogs.messages[0], "Only AlphaNumerical input!");
        }
    }
    EXPECT_TRUE(fx.dialogs.errors.empty());
}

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

// ---- Controls ------------------------------------------------------------------------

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

TEST(Timer, KeepsTheComponentContract) {
    testing::VirtualTime time(0);
    int ticks = 0;
    TTimer timer("Timer", time, false, 1'000);
    timer.SetOnTimer([&ticks] { ++ticks; });
    time.Advance(5'000);
    EXPECT_EQ(ticks, 0) << "disabled timer ticked";

    timer.SetEnabled(true);
    time.Advance(2'500);
    EXPECT_EQ(ticks, 2);
    timer.SetInterval(1'000); // same value: the running period goes on
    time.Advance(500);
    EXPECT_EQ(ticks, 3);
    time.Advance(700);
    timer.SetInterval(2'000); // real change: a new full period from now
    time.Advance(1'999);
    EXPECT_EQ(ticks, 3);
    time.Advance(1);
    EXPECT_EQ(ticks, 4);

    timer.SetInterval(0); // a zero interval never runs
    time.Advance(10'000);
    EXPECT_EQ(ticks, 4);
    timer.SetInterval(0xFFFF'FFFFu); // the full 32-bit range, not wrapped
    time.Advance(0xFFFF'FFFEll);
    EXPECT_EQ(ticks, 4);
    time.Advance(1);
    EXPECT_EQ(ticks, 5);
}

TEST(Timer, RefusedStartChangesNothing) {
    testing::VirtualTime time(0);
    int ticks = 0;
    TTimer timer("Timer", time, true, 1'000);
    timer.SetOnTimer([&ticks] { ++ticks; });
    time.Advance(1'500);
    time.RefuseStarts(1);
    EXPECT_THROW(timer.SetInterval(5'000), Error);
    EXPECT_EQ(timer.GetInterval(), 1'000u);
    time.Advance(500);
    EXPECT_EQ(ticks, 2) << "the old period was disturbed";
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
