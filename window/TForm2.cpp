#include "TForm2.h"

#include "Error.h"
#include "IntegerText.h"
#include "TimeArithmetic.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace vesperon {

TForm2* Form2 = nullptr;

namespace {
constexpr Interval kDesignTimerInterval = 1'000;
constexpr std::int32_t kSetTimeItem = 0;
constexpr std::int32_t kSetDelayItem = 1;
constexpr char16_t kBackspace = 8;

template <typename... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <typename... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;
} // namespace

TForm2::TForm2(TForm2Services services)
    : Timer1("Timer1", services.timers, false, kDesignTimerInterval),
      Timer2("Timer2", services.timers, true, kDesignTimerInterval),
      services_(services),
      controls_{&Label1,  &Label2,  &Label3,  &Label4,  &Label5,       &Label6,       &Label7,       &Label8,
                &Label22, &Label23, &Label19, &Label20, &Label25,      &RadioGroup1,  &RadioButton1, &RadioButton2,
                &RadioGroup2, &DateTimePicker1, &Edit1, &Edit2, &Edit3, &Panel1, &Label9, &Label10, &Label11,
                &Label12, &Label13, &Label14, &Label15, &Label16, &Label17, &Label18, &Button1, &Button2,
                &DateTimePicker2},
      countdownControls_{&CountdownLabel, &PostponeButton, &CancelButton},
      clicks_{{{&Button1, &TForm2::Button1Click},
               {&Button2, &TForm2::Button2Click},
               {&RadioGroup2, &TForm2::RadioGroup2Click},
               {&TrayIcon1, &TForm2::TrayIcon1Click},
               {&CancelButton, &TForm2::CancelButtonClick},
               {&PostponeButton, &TForm2::PostponeButtonClick}}},
      keyPresses_{{{&Edit1, &TForm2::Edit1KeyPress}}} {
    RadioButton1.JoinGroup({&RadioButton1, &RadioButton2});
    RadioButton2.JoinGroup({&RadioButton1, &RadioButton2});
    Timer1.SetOnTimer([this] { DispatchEvent([this] { Timer1Timer(Timer1); }); });
    Timer2.SetOnTimer([this] { DispatchEvent([this] { Timer2Timer(Timer2); }); });
}

TForm2::~TForm2() {
    if (Form2 == this) Form2 = nullptr;
}

TControl* TForm2::Control(std::string_view name) const {
    const layout::ControlRow* row = layout::Find(name);
    return row == nullptr ? nullptr : controls_.at(layout::IndexOf(*row));
}

TControl& TForm2::Control(const layout::ControlRow& row) const {
    return *controls_.at(layout::IndexOf(row));
}

TControl& TForm2::CountdownControl(const layout::ControlRow& row) const {
    return *countdownControls_.at(layout::CountdownIndexOf(row));
}

const TForm2::ClickBinding* TForm2::ClickOf(const TObject& source) const noexcept {
    const auto found = std::ranges::find(clicks_, &source, &ClickBinding::source);
    return found == clicks_.end() ? nullptr : &*found;
}

const TForm2::KeyBinding* TForm2::KeyPressOf(const TObject& source) const noexcept {
    const auto found = std::ranges::find(keyPresses_, &source, &KeyBinding::source);
    return found == keyPresses_.end() ? nullptr : &*found;
}

bool TForm2::TakesKeyPresses(const TObject& source) const noexcept {
    return KeyPressOf(source) != nullptr;
}

char16_t TForm2::Input(TObject& source, const UserInput& input) noexcept {
    const auto click = [this, &source] {
        if (const ClickBinding* binding = ClickOf(source)) {
            DispatchEvent([this, binding, &source] { (this->*binding->handler)(source); });
        }
    };
    return std::visit(
        Overloaded{
            [&](const user::Click&) -> char16_t {
                click();
                return 0;
            },
            [&](const user::Check&) -> char16_t {
                if (auto* button = dynamic_cast<TRadioButton*>(&source)) {
                    button->SetCheckedByUser();
                    ShowArmedHint(); // the action the hint names may have changed
                }
                return 0;
            },
            [&](const user::ChooseItem& chosen) -> char16_t {
                // The radio group's click is a change of the chosen item.
                auto* group = dynamic_cast<TRadioGroup*>(&source);
                if (group != nullptr && group->ChooseItemByUser(chosen.index)) click();
                return 0;
            },
            [&](const user::EditText& edited) -> char16_t {
                if (auto* field = dynamic_cast<TEdit*>(&source)) field->SetTextByUser(edited.text);
                return 0;
            },
            [&](const user::PickValue& picked) -> char16_t {
                if (auto* picker = dynamic_cast<TDateTimePicker*>(&source)) {
                    DispatchEvent([picker, &picked] { picker->EditByUser(picked.value); });
                }
                return 0;
            },
            [&](const user::KeyPress& pressed) -> char16_t {
                char16_t key = pressed.key;
                if (const KeyBinding* binding = KeyPressOf(source)) {
                    DispatchEvent([this, binding, &source, &key] { (this->*binding->handler)(source, key); });
                }
                return key;
            },
            [&](const user::CloseBox&) -> char16_t {
                // Closing the countdown is its Cancel.
                if (&source == &CountdownWindow) {
                    DispatchEvent([this] { CancelButtonClick(CancelButton); });
                }
                return 0;
            },
        },
        input);
}

void TForm2::ReportFailure(const std::exception& failure) noexcept {
    services_.errors.ShowError(ErrorReportText(failure.what()));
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

// Arms Timer1. The whole seconds shown as passed restart with the period,
// so the time left always counts from the interval in force. A delay that
// is activated again unchanged leaves its running period alone; a chosen
// date and time was measured from now, so it always starts a new one.
void TForm2::ArmTimer1(Interval interval, Period period) {
    const bool wasRunning = Timer1.Enabled();
    const Interval previous = Timer1.GetInterval();
    const bool unchanged = wasRunning && previous == interval;
    Timer1.SetInterval(interval);
    try {
        if (unchanged && period == Period::AlwaysNew) {
            Timer1.Restart();
        } else {
            Timer1.SetEnabled(true);
        }
    } catch (...) {
        // The timer could not start: take the interval back, so a refused
        // activation leaves nothing changed.
        Timer1.SetInterval(previous);
        throw;
    }
    if (!unchanged || period == Period::AlwaysNew) Label25.SetCaption("0");
}

// The instant a chosen local date and time names; its first occurrence
// when the clocks go back over it.
Instant TForm2::DeadlineOf(Moment local) {
    const LocalInstant instant = services_.clock.InstantOf(local);
    if (instant.kind == LocalInstant::Kind::Skipped) {
        throw Error("The chosen time does not exist on that day: the clocks go forward over it", "EDelayError");
    }
    return instant.first;
}

void TForm2::Button1Click(TObject&) {
    if (!RadioButton1.Checked() && !RadioButton2.Checked()) return;

    if (DateTimePicker1.Visible()) {
        DateTimePicker1.SetDate(DateTimePicker2.DateTime());
        const Moment chosen = TruncateToSecond(DateTimePicker1.DateTime());
        const Instant deadline = DeadlineOf(chosen);
        ArmTimer1(IntervalToDeadline(services_.clock.UtcNow(), deadline), Period::AlwaysNew);
        deadline_ = Deadline{chosen, deadline};
        Label20.SetCaption("Time Active");
    }

    if (Edit1.Visible()) {
        const std::int32_t hours = StrToInt(Edit1.Text());
        const std::int32_t minutes = StrToInt(Edit2.Text());
        const std::int32_t seconds = StrToInt(Edit3.Text());
        ArmTimer1(FieldDelayInterval(hours, minutes, seconds), Period::KeepWhenUnchanged);
        deadline_.reset(); // elapsed time: the wall clock does not move it
        Label20.SetCaption("Countdown Active");
    }
    ShowArmedHint();
    BeginWarnings();
}

void TForm2::ShowArmedHint() {
    if (!Timer1.Enabled() || (!RadioButton1.Checked() && !RadioButton2.Checked())) {
        TrayIcon1.SetHint(std::string(kTrayHint));
        return;
    }
    const char* action = RadioButton1.Checked() ? "Shutdown at " : "Restart at ";
    TrayIcon1.SetHint(std::string(kTrayHint) + "\n" + action + services_.clock.ShortTimeText(ActionInstant()));
}

// A chosen time comes at its instant; a delay when its period ends,
// wherever the wall clock now is.
Instant TForm2::ActionInstant() {
    return deadline_ ? deadline_->instant : services_.clock.UtcNow() + TimerLeft();
}

// A chosen date and time stays on the wall clock: when the clock or the
// zone has changed, Timer1 is armed again for the real distance; a moment
// the change has put in the past gets the last minute of countdown.
void TForm2::FollowWallClock() {
    constexpr std::int64_t kClockChangeMs = 250; // more than the engines' lateness, less than anyone notices
    // In a new zone the chosen time names another instant; where it does
    // not exist there, the last one stands.
    const LocalInstant now = services_.clock.InstantOf(deadline_->local);
    if (now.kind != LocalInstant::Kind::Skipped) deadline_->instant = now.first + deadline_->postponedMs;
    const std::int64_t realLeft = deadline_->instant - services_.clock.UtcNow();
    if (std::llabs(realLeft - TimerLeft()) < kClockChangeMs) return;
    if (realLeft <= 0) {
        // Nobody saw this coming: the last minute runs first.
        StartLastMinute();
        return;
    }
    // The warnings already given stand: the moment on the wall clock they
    // named is still the moment.
    ArmTimer1(static_cast<Interval>(std::min(realLeft, kLongestInterval)), Period::AlwaysNew);
    if (realLeft > kCountdownMs) CountdownWindow.SetVisible(false);
}

std::int64_t TForm2::TimerLeft() const {
    return static_cast<std::int64_t>(Timer1.GetInterval()) - static_cast<std::int64_t>(Timer1.Elapsed());
}

std::int64_t TForm2::SecondsPassed() const {
    return static_cast<std::int64_t>(Timer1.Elapsed()) / kMsPerSecond;
}

std::int64_t TForm2::ShownLeft() const {
    return static_cast<std::int64_t>(Timer1.GetInterval()) - kMsPerSecond * SecondsPassed();
}

void TForm2::ShowTimeLeft() {
    Label23.SetCaption(FormatTimeLeft(SplitTimeLeft(ShownLeft())));
    Label25.SetCaption(IntToStr(SecondsPassed()));
}

// A period the program starts itself (the last minute, a Postpone) shows
// at once, with the warnings for it.
void TForm2::ShowNewPeriod() {
    ShowArmedHint();
    ShowTimeLeft();
    BeginWarnings();
}

// The time left is read from the running period, not counted: a missed
// tick, a stall or sleep cannot make it run behind.
void TForm2::Timer2Timer(TObject&) {
    if (!Timer1.Enabled()) return;
    if (deadline_) {
        FollowWallClock();
        if (!Timer1.Enabled()) return;
    }
    if (TimerLeft() <= 0) {
        // This tick came first on the moment, or on waking after it.
        ActionDue();
        return;
    }
    ShowArmedHint();
    ShowTimeLeft();
    Warn();
    lastLookMs_ = services_.timers.ClockMs();
}

void TForm2::Timer1Timer(TObject&) {
    ActionDue();
}

void TForm2::ActionDue() {
    // The display ticks every second: a longer gap means the computer slept
    // or was held up since the user last saw the countdown.
    constexpr std::uint64_t kWatchedGapMs = 2'500;
    const bool watched =
        CountdownWindow.Visible() && services_.timers.ClockMs() - lastLookMs_ <= kWatchedGapMs;
    if (watched || !Timer1.Enabled()) {
        Act();
        return;
    }
    try {
        StartLastMinute();
    } catch (const std::exception&) {
        // No timer for the last minute: the action must not be lost.
        Act();
    }
}

void TForm2::StartLastMinute() {
    deadline_.reset(); // a minute from now, whatever the wall clock does
    ArmTimer1(static_cast<Interval>(kCountdownMs), Period::AlwaysNew);
    ShowNewPeriod();
}

void TForm2::Act() {
    // Disarm first: a slow request, or a modal box open meanwhile, must not
    // let the timer fire a second request.
    Timer1.SetEnabled(false);
    deadline_.reset();
    ShowArmedHint();
    CountdownWindow.SetVisible(false);
    if (!RadioButton1.Checked() && !RadioButton2.Checked()) return;
    const ExitFlags flags = RadioButton1.Checked() ? kShutdownFlags : kRestartFlags;
    const ExitOutcome outcome = services_.power.RequestSystemExit(flags);
    if (!outcome.accepted) {
        // A refusal is shown with the system's reason; the window closes
        // once the user has read it.
        services_.errors.ShowError(ErrorReportText(outcome.reason));
    }
    Close();
}

void TForm2::BeginWarnings() {
    // A warning comes only when its time lies after the start of the
    // period; one given for another moment is taken back.
    const std::int64_t left = TimerLeft();
    tenMinuteNoticeDue_ = left > kFirstNoticeMs;
    oneMinuteNoticeDue_ = left > kLastNoticeMs;
    WithdrawNotice();
    lastLookMs_ = services_.timers.ClockMs();
    if (left > kCountdownMs) CountdownWindow.SetVisible(false);
    Warn();
}

std::string TForm2::ActionWords() const {
    return RadioButton2.Checked() ? "restart" : "shut down";
}

void TForm2::Warn() {
    const std::int64_t left = ShownLeft();
    const auto notice = [this](std::string_view in, bool critical) {
        services_.notices.ShowNotice({"The computer will " + ActionWords() + " at " +
                                          services_.clock.ShortTimeText(ActionInstant()) + " (in " + std::string(in) +
                                          "). Save your work.",
                                      critical});
        noticeShown_ = true;
    };
    // When a clock change brings both at once, the later one alone.
    if (oneMinuteNoticeDue_ && left <= kLastNoticeMs) {
        oneMinuteNoticeDue_ = false;
        tenMinuteNoticeDue_ = false;
        notice("1 minute", true);
    } else if (tenMinuteNoticeDue_ && left <= kFirstNoticeMs) {
        tenMinuteNoticeDue_ = false;
        notice("10 minutes", false);
    }
    if (left <= kCountdownMs) {
        CountdownLabel.SetCaption("The computer will " + ActionWords() + " in " +
                                  FormatTimeLeft(SplitTimeLeft(left)) + ".");
        CountdownWindow.SetVisible(true);
    }
}

void TForm2::EndWarnings() {
    CountdownWindow.SetVisible(false);
    tenMinuteNoticeDue_ = oneMinuteNoticeDue_ = false;
    WithdrawNotice();
}

void TForm2::WithdrawNotice() {
    if (!noticeShown_) return;
    services_.notices.WithdrawNotice();
    noticeShown_ = false;
}

void TForm2::Disarm() {
    Timer1.SetEnabled(false);
    deadline_.reset();
    Label20.SetCaption("Not Active");
    Label23.SetCaption("Not Selected");
    Label25.SetCaption("0");
    ShowArmedHint();
    EndWarnings();
}

void TForm2::CancelButtonClick(TObject&) {
    Disarm();
}

void TForm2::PostponeButtonClick(TObject&) {
    if (!Timer1.Enabled()) return; // a notice answered after the action was cancelled
    const std::int64_t later = TimerLeft() + kPostponeMs;
    if (later > kLongestInterval) {
        services_.messages.ShowMessage(kPostponeTooFar);
        return;
    }
    ArmTimer1(static_cast<Interval>(later), Period::AlwaysNew);
    if (deadline_) {
        deadline_->postponedMs += kPostponeMs;
        deadline_->instant += kPostponeMs;
    }
    ShowNewPeriod();
}

void TForm2::Button2Click(TObject&) {
    Close();
}

void TForm2::Edit1KeyPress(TObject&, char16_t& Key) {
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
    Timer1.SetEnabled(false);
    Timer2.SetEnabled(false);
    deadline_.reset();
    ShowArmedHint();
    EndWarnings();
    services_.window.Close();
}

} // namespace vesperon
