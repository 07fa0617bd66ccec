#include "TForm2.h"

#include "Error.h"
#include "IntegerText.h"
#include "TimeArithmetic.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace vesperon {

TForm2* Form2 = nullptr;

namespace {
constexpr Interval kDesignTimerInterval = 1'000;
} // namespace

TForm2::TForm2(TForm2Dependencies services)
    : Timer1(services.timers, false, kDesignTimerInterval),
      Timer2(services.timers, true, kDesignTimerInterval),
      services_(services),
      warnings_(services.clock, services.notices, CountdownWindow, CountdownLabel),
      awake_(services.awake),
      controls_{&Label1,  &Label2,  &Label3,  &Label4,  &Label5,       &Label6,       &Label7,       &Label8,
                &Label22, &Label23, &Label19, &Label20, &Label25,      &RadioGroup1,  &RadioButton1, &RadioButton2,
                &RadioGroup2, &DateTimePicker1, &Edit1, &Edit2, &Edit3, &Panel1, &Label9, &Label10, &Label11,
                &Label12, &Label13, &Label14, &Label15, &Label16, &Label17, &Label18, &Button1, &Button2,
                &DateTimePicker2},
      countdownControls_{&CountdownLabel, &PostponeButton, &CancelButton} {
    CountdownWindow.HoldChangesIn(&windowWork_);
    RadioButton1.JoinGroup({&RadioButton1, &RadioButton2});
    RadioButton2.JoinGroup({&RadioButton1, &RadioButton2});
    // The display keeps its phase from now on, but waits for nothing until
    // a period runs.
    Timer2.Hold(true);
    Timer1.SetOnTimer([this] { DispatchEvent([this] { Timer1Timer(Timer1); }); });
    Timer2.SetOnTimer([this] { DispatchEvent([this] { Timer2Timer(Timer2); }); });
}

TForm2::~TForm2() {
    if (Form2 == this) Form2 = nullptr;
}

TControl& TForm2::Control(const layout::ControlRow& row) const {
    return *controls_.at(layout::IndexOf(row));
}

TControl& TForm2::CountdownControl(const layout::ControlRow& row) const {
    return *countdownControls_.at(layout::CountdownIndexOf(row));
}

std::optional<Action> TForm2::ChosenAction() const {
    if (RadioButton1.Checked()) return Action::Shutdown;
    if (RadioButton2.Checked()) return Action::Restart;
    return std::nullopt;
}

void TForm2::ShowTimeGroup(bool shown) {
    Label4.SetVisible(shown);
    DateTimePicker1.SetVisible(shown);
    DateTimePicker2.SetVisible(shown);
}

void TForm2::ShowDelayGroup(bool shown) {
    for (TControl* control :
         std::initializer_list<TControl*>{&Label5, &Label6, &Label7, &Label8, &Edit1, &Edit2, &Edit3}) {
        control->SetVisible(shown);
    }
}

void TForm2::RadioGroup2Click(TObject&) {
    if (RadioGroup2.ItemIndex() == kSetTimeItem) {
        ShowTimeGroup(true);
        ShowDelayGroup(false);
        const Moment now = services_.clock.LocalNow();
        DateTimePicker1.SetTime(TruncateToSecond(now));
        DateTimePicker2.SetDate(static_cast<Moment>(DayNumberOf(now)));
    }
    if (RadioGroup2.ItemIndex() == kSetDelayItem) {
        ShowDelayGroup(true);
        ShowTimeGroup(false);
    }
}

// The whole seconds shown as passed restart with the period, so the time
// left always counts from the interval in force.
void TForm2::ArmTimer1(Interval interval, RunningPeriod::Kind kind) {
    if (period_.Arm(interval, kind)) Label25.SetCaption("0");
}

void TForm2::Button1Click(TObject&) {
    const std::optional<Action> action = ChosenAction();
    if (!action || acting_) return;
    // Before a trigger is chosen nothing is armed, and nothing is asked.
    if (!DateTimePicker1.Visible() && !Edit1.Visible()) return;
    // What the system will answer at the moment is known now, while the
    // user is here to read it: a request it will refuse is not armed.
    const ExitAllowance allowance = services_.power.Permission(FlagsOf(*action));
    if (allowance.permission == ExitPermission::Refused) throw std::runtime_error(allowance.reason);
    bool armed = false;

    if (DateTimePicker1.Visible()) {
        DateTimePicker1.SetDate(DateTimePicker2.DateTime());
        const Moment chosen = TruncateToSecond(DateTimePicker1.DateTime());
        const Instant deadline = WallClockDeadline::Resolve(services_.clock, chosen);
        ArmTimer1(IntervalToDeadline(services_.clock.UtcNow(), deadline), RunningPeriod::Kind::AlwaysNew);
        deadline_.emplace(chosen, deadline);
        Label20.SetCaption(std::string(kTimeActive));
        armed = true;
    }

    if (Edit1.Visible()) {
        const std::int32_t hours = StrToInt(Edit1.Text());
        const std::int32_t minutes = StrToInt(Edit2.Text());
        const std::int32_t seconds = StrToInt(Edit3.Text());
        ArmTimer1(FieldDelayInterval(hours, minutes, seconds), RunningPeriod::Kind::KeepWhenUnchanged);
        deadline_.reset(); // elapsed time: the wall clock does not move it
        Label20.SetCaption(std::string(kCountdownActive));
        armed = true;
    }
    if (!armed) return;
    asksPassword_ = allowance.permission == ExitPermission::AsksPassword;
    ShowArmedHint();
    KeepAwakeWhileArmed();
    BeginWarnings();
}

std::string TForm2::Coming() {
    const std::optional<Action> action = ChosenAction();
    if (!period_.Running() || !action) return {};
    return std::string(ActionName(*action)) + " at " + services_.clock.ShortTimeText(ActionInstant());
}

void TForm2::ShowArmedHint() {
    const std::string coming = Coming();
    TrayIcon1.SetHint(coming.empty() ? std::string(kProgramName) : std::string(kProgramName) + "\n" + coming);
}

void TForm2::KeepAwakeWhileArmed() {
    const std::string coming = Coming();
    awake_.Follow(coming, coming.empty() ? std::nullopt : std::optional<Instant>(WakeInstant()));
}

void TForm2::Disarm() {
    period_.End();
    deadline_.reset();
    asksPassword_ = false;
    Label20.SetCaption(std::string(kNotActive));
    Label23.SetCaption(std::string(kNotSelected));
    Label25.SetCaption("0");
    ShowArmedHint();
    KeepAwakeWhileArmed();
    warnings_.End();
}

void TForm2::CancelButtonClick(TObject&) {
    Disarm();
}

void TForm2::PostponeButtonClick(TObject&) {
    if (!period_.Running()) return; // a notice answered after the action was cancelled
    if (!PostponeFits()) {
        services_.messages.ShowMessage(kPostponeTooFar);
        return;
    }
    ArmTimer1(static_cast<Interval>(period_.MsLeft() + Warnings::kPostponeMs), RunningPeriod::Kind::AlwaysNew);
    if (deadline_) deadline_->Postpone(Warnings::kPostponeMs);
    ShowNewPeriod();
}

bool TForm2::PostponeFits() {
    return period_.MsLeft() + Warnings::kPostponeMs <= kLongestInterval;
}

void TForm2::Button2Click(TObject&) {
    Close();
}

void TForm2::Edit1KeyPress(TObject&, char16_t& Key) {
    constexpr char16_t kBackspace = 8;
    const bool digit = Key >= u'0' && Key <= u'9';
    if (!digit && Key != kBackspace) {
        services_.messages.ShowMessage(kDigitsOnlyMessage);
        Key = 0;
    }
}

void TForm2::TrayIcon1Click(TObject&) {
    if (Form2 == nullptr) return;
    IWindowHost& window = Form2->services_.window;
    if (window.IsShown()) {
        window.Hide();
    } else {
        window.Show();
    }
}

void TForm2::Close() {
    if (closed_) return;
    closed_ = true;
    period_.End();
    Timer2.SetEnabled(false);
    deadline_.reset();
    asksPassword_ = false;
    ShowArmedHint();
    KeepAwakeWhileArmed();
    warnings_.End();
    services_.window.Close();
}

} // namespace vesperon
