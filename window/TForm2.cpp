#include "TForm2.h"

#include "Error.h"
#include "IntegerText.h"
#include "TimeArithmetic.h"

#include <initializer_list>

namespace vesperon {

TForm2* Form2 = nullptr;

namespace {
constexpr Interval kDesignTimerInterval = 1'000;
constexpr std::int32_t kSetTimeItem = 0;
constexpr std::int32_t kSetDelayItem = 1;
constexpr char16_t kBackspace = 8;
} // namespace

TForm2::TForm2(TForm2Services services)
    : Timer1("Timer1", services.timers, false, kDesignTimerInterval),
      Timer2("Timer2", services.timers, true, kDesignTimerInterval),
      services_(services) {
    RadioButton1.JoinGroup({&RadioButton1, &RadioButton2});
    RadioButton2.JoinGroup({&RadioButton1, &RadioButton2});
    Timer1.SetOnTimer([this] { DispatchEvent([this] { Timer1Timer(Timer1); }); });
    Timer2.SetOnTimer([this] { DispatchEvent([this] { Timer2Timer(Timer2); }); });
}

TForm2::~TForm2() {
    if (Form2 == this) Form2 = nullptr;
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
        const Moment now = services_.clock.Now();
        DateTimePicker1.SetTime(TruncateToSecond(now));
        DateTimePicker2.SetDate(static_cast<Moment>(DayNumberOf(now)));
    }
    if (RadioGroup2.ItemIndex() == kSetDelayItem) {
        ShowDelayGroup(true);
        ShowTimeGroup(false);
    }
}

// Arms Timer1 for a new period. The count of display ticks restarts with
// the period, so the time left always counts from the interval in force;
// an unchanged interval on a running timer leaves both alone.
void TForm2::ArmTimer1(Interval interval) {
    const bool periodRestarts = !Timer1.Enabled() || Timer1.GetInterval() != interval;
    const Interval previous = Timer1.GetInterval();
    Timer1.SetInterval(interval);
    try {
        Timer1.SetEnabled(true);
    } catch (...) {
        // The timer could not start: take the interval back, so a refused
        // activation leaves nothing changed.
        Timer1.SetInterval(previous);
        throw;
    }
    if (periodRestarts) Label25.SetCaption("0");
}

void TForm2::Button1Click(TObject&) {
    if (!RadioButton1.Checked() && !RadioButton2.Checked()) return;

    if (DateTimePicker1.Visible()) {
        const Moment now = services_.clock.Now();
        DateTimePicker1.SetDate(DateTimePicker2.DateTime());
        const Moment target = DateTimePicker1.DateTime();
        ArmTimer1(IntervalUntil(now, target));
        Label20.SetCaption("Time Active");
    }

    if (Edit1.Visible()) {
        const std::int32_t hours = StrToInt(Edit1.Text());
        const std::int32_t minutes = StrToInt(Edit2.Text());
        const std::int32_t seconds = StrToInt(Edit3.Text());
        ArmTimer1(FieldDelayInterval(hours, minutes, seconds));
        Label20.SetCaption("Countdown Active");
    }
}

void TForm2::Timer2Timer(TObject&) {
    if (!Timer1.Enabled()) return;
    const std::int64_t count = StrToInt(Label25.Caption());
    const std::int64_t left = static_cast<std::int64_t>(Timer1.GetInterval()) - kMsPerSecond * count;
    Label23.SetCaption(FormatTimeLeft(SplitTimeLeft(left)));
    Label25.SetCaption(IntToStr(count + 1));
}

void TForm2::Timer1Timer(TObject&) {
    // Disarm first: a slow request, or a modal box open meanwhile, must not
    // let the timer fire a second request.
    Timer1.SetEnabled(false);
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
    Timer1.SetEnabled(false);
    Timer2.SetEnabled(false);
    services_.window.Close();
}

} // namespace vesperon
