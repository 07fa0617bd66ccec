#include "TForm2.h"

#include "Error.h"
#include "IntegerText.h"

#include <algorithm>
#include <stdexcept>

// The armed window as time passes: the wall clock followed, the time left
// shown, the warnings given, and the action when its moment comes.
namespace vesperon {

namespace {
// The display ticks every second: a longer gap means the computer slept or
// was held up since the user last saw the countdown.
constexpr std::uint64_t kWatchedGapMs = 2'500;
} // namespace

// A chosen time comes at its instant; a delay when its period ends,
// wherever the wall clock now is.
Instant TForm2::ActionInstant() {
    return deadline_ ? deadline_->At() : services_.clock.UtcNow() + period_.MsLeft();
}

Instant TForm2::WakeInstant() {
    const Instant moment = ActionInstant();
    const Instant lastMinute = moment - Warnings::kCountdownMs;
    return lastMinute > services_.clock.UtcNow() ? lastMinute : moment;
}

// When the clock or the zone has changed, Timer1 is armed again for the
// real distance; a moment the change has put in the past gets the last
// minute of countdown, since nobody saw it coming.
void TForm2::FollowWallClock() {
    const std::int64_t realLeft = deadline_->RealMsLeft(services_.clock);
    if (!IsClockChange(realLeft, period_.MsLeft())) return;
    if (realLeft <= 0) {
        StartLastMinute();
        return;
    }
    ArmTimer1(static_cast<Interval>(std::min(realLeft, kLongestInterval)), RunningPeriod::Kind::AlwaysNew);
    warnings_.MomentMoved(realLeft);
}

void TForm2::ShowTimeLeft() {
    Label23.SetCaption(FormatTimeLeft(SplitTimeLeft(period_.MsShown())));
    Label25.SetCaption(IntToStr(period_.WholeSecondsPassed()));
}

// A period the program starts itself (the last minute, a Postpone) shows
// at once, with the warnings for it.
void TForm2::ShowNewPeriod() {
    ShowArmedHint();
    KeepAwakeWhileArmed();
    ShowTimeLeft();
    BeginWarnings();
}

void TForm2::Timer2Timer(TObject&) {
    if (!period_.Running()) return;
    if (deadline_) {
        FollowWallClock();
        if (!period_.Running()) return;
    }
    if (period_.MsLeft() <= 0) {
        // This tick came first on the moment, or on waking after it.
        ActionDue();
        return;
    }
    ShowArmedHint();
    KeepAwakeWhileArmed();
    ShowTimeLeft();
    Warn();
    lastDisplayMs_ = services_.timers.ClockMs();
}

void TForm2::Timer1Timer(TObject&) {
    ActionDue();
}

void TForm2::ActionDue() {
    const bool watched =
        CountdownWindow.Visible() && services_.timers.ClockMs() - lastDisplayMs_ <= kWatchedGapMs;
    if (watched || !period_.Running()) {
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
    ArmTimer1(static_cast<Interval>(Warnings::kCountdownMs), RunningPeriod::Kind::AlwaysNew);
    ShowNewPeriod();
}

// At the moment nothing that can wait on a window system, the shell or a
// notification server comes before the request: the timer is disarmed
// first (a slow request, or a modal box open meanwhile, must not bring a
// second one), then the request is made, and only then are the windows
// tidied.
void TForm2::Act() {
    const std::optional<Action> action = ChosenAction();
    const Authorization authorization = asksPassword_ ? Authorization::MayAskUser : Authorization::AsAllowed;
    period_.End();
    deadline_.reset();
    asksPassword_ = false;
    // The window ends after the request, whatever the answer: while a
    // password is asked for, nothing may arm it again.
    acting_ = action.has_value();
    const ExitOutcome outcome = action ? services_.power.RequestSystemExit(FlagsOf(*action), authorization)
                                       : ExitOutcome{};
    ShowArmedHint();
    KeepAwakeWhileArmed();
    CountdownWindow.SetVisible(false);
    if (!action) return;
    if (!outcome.accepted) {
        // A refusal is shown with the system's reason; the window closes
        // once the user has read it.
        services_.errors.ShowError(ErrorReportText(outcome.reason));
    }
    Close();
}

void TForm2::BeginWarnings() {
    if (!period_.Running()) return;
    lastDisplayMs_ = services_.timers.ClockMs();
    warnings_.Begin(period_.MsLeft());
    Warn();
}

void TForm2::Warn() {
    if (const std::optional<Action> action = ChosenAction()) {
        warnings_.Give(period_.MsShown(), *action, ActionInstant(), asksPassword_);
    }
}

} // namespace vesperon
