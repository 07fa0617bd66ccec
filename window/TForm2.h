#pragma once

#include "CommandLine.h"
#include "Commands.h"
#include "Controls.h"
#include "KeepAwake.h"
#include "RunningPeriod.h"
#include "ModelInterfaces.h"
#include "Texts.h"
#include "Timer.h"
#include "UserInput.h"
#include "WallClock.h"
#include "Warnings.h"

#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesperon {

// Everything the window needs from its surroundings.
struct TForm2Dependencies {
    IClock& clock;
    ITimerEngine& timers;
    IMessageDialog& messages;
    IErrorReport& errors;
    IWindowHost& window;
    ISystemExit& power;
    INotices& notices;
    IKeepAwake& awake;
};

// The main window: its controls as the handlers see them, and the handlers.
// A front end realises each control from the layout table and reports what
// the user does through Input; every event passes through DispatchEvent.
// The behaviours live in rooms of their own (the running period, the wall
// clock, the warnings, the timers); the handlers here make the decisions
// that join them.
class TForm2 : public TObject {
public:
    explicit TForm2(TForm2Dependencies services);
    ~TForm2() override;

    TLabel Label1{layout::Row("Label1")};
    TLabel Label2{layout::Row("Label2")};
    TRadioGroup RadioGroup1{layout::Row("RadioGroup1")};
    TRadioButton RadioButton1{layout::Row("RadioButton1")};
    TRadioButton RadioButton2{layout::Row("RadioButton2")};
    TLabel Label3{layout::Row("Label3")};
    TRadioGroup RadioGroup2{layout::Row("RadioGroup2")};
    TDateTimePicker DateTimePicker1{layout::Row("DateTimePicker1"), kPickerDesignValue};
    TLabel Label4{layout::Row("Label4")};
    TEdit Edit1{layout::Row("Edit1")};
    TLabel Label5{layout::Row("Label5")};
    TEdit Edit2{layout::Row("Edit2")};
    TEdit Edit3{layout::Row("Edit3")};
    TLabel Label6{layout::Row("Label6")};
    TLabel Label7{layout::Row("Label7")};
    TLabel Label8{layout::Row("Label8")};
    TPanel Panel1{layout::Row("Panel1")};
    TLabel Label9{layout::Row("Label9")};
    TLabel Label10{layout::Row("Label10")};
    TLabel Label11{layout::Row("Label11")};
    TLabel Label12{layout::Row("Label12")};
    TLabel Label13{layout::Row("Label13")};
    TLabel Label14{layout::Row("Label14")};
    TLabel Label15{layout::Row("Label15")};
    TLabel Label16{layout::Row("Label16")};
    TLabel Label17{layout::Row("Label17")};
    TLabel Label18{layout::Row("Label18")};
    TXPManifest XPManifest1;
    TButton Button1{layout::Row("Button1")};
    // Its hint is the program's name, and while armed a second line says
    // what comes when.
    TTrayIcon TrayIcon1{"TrayIcon1", std::string(kProgramName)};
    TLabel Label22{layout::Row("Label22")};
    TButton Button2{layout::Row("Button2")};
    TLabel Label23{layout::Row("Label23")};
    TLabel Label19{layout::Row("Label19")};
    TLabel Label20{layout::Row("Label20")};
    TLabel Label25{layout::Row("Label25")};
    TTimer Timer1;
    TTimer Timer2;
    TDateTimePicker DateTimePicker2{layout::Row("DateTimePicker2"), kPickerDesignValue};

    // The last countdown before the action, in a window of its own, and the
    // two answers it offers (the notices offer the same two).
    TFormWindow CountdownWindow{layout::kCountdownWindow};
    TLabel CountdownLabel{layout::CountdownRow("CountdownLabel")};
    TButton PostponeButton{layout::CountdownRow("PostponeButton")};
    TButton CancelButton{layout::CountdownRow("CancelButton")};

    void RadioGroup2Click(TObject& Sender);
    void Button1Click(TObject& Sender);
    void Button2Click(TObject& Sender);
    void Edit1KeyPress(TObject& Sender, char16_t& Key);
    void Timer1Timer(TObject& Sender);
    void Timer2Timer(TObject& Sender);
    void TrayIcon1Click(TObject& Sender);
    // Disarms: the program goes on, idle.
    void CancelButtonClick(TObject& Sender);
    // Moves the action Warnings::kPostponeMs later.
    void PostponeButtonClick(TObject& Sender);

    // Ends the window: the timers stop first, so nothing fires after it.
    // However the window goes (Cancel, its close box, the end of the
    // session), the front end comes through here first; a second call
    // does nothing.
    void Close();

    // The control a row of the layout table describes.
    TControl& Control(const layout::ControlRow& row) const;
    // The countdown window's control a row of its table describes.
    TControl& CountdownControl(const layout::ControlRow& row) const;
    // The answers a notice offers, as the buttons of the countdown that
    // mean the same: a front end reports the one chosen as their click.
    std::array<TButton*, 2> NoticeAnswers() noexcept { return {&CancelButton, &PostponeButton}; }
    // The answer a notice's action key names (its button's name); nullptr
    // for a key the program never gave.
    TButton* NoticeAnswer(std::string_view key) noexcept;

    // The one entry point for what the user does to a control or the tray
    // icon: edits go into the model, and an event with a handler goes to
    // it through DispatchEvent. For a key press, the result is the
    // character to let into the field (0 for none); otherwise 0.
    char16_t Input(TObject& source, const UserInput& input) noexcept;
    // Whether key presses on this control go to a handler before the
    // control takes them.
    bool TakesKeyPresses(const TObject& source) const noexcept;

    // The one place every event passes through: a failure that escapes the
    // handler is shown in the error report and the program goes on.
    template <typename Event>
    void DispatchEvent(Event&& event) noexcept {
        try {
            event();
        } catch (const std::exception& failure) {
            ReportFailure(failure);
        }
    }
    void ReportFailure(const std::exception& failure) noexcept;

    // Carries out a command from the command line as the user would do it:
    // the action's radio button, the trigger, the fields or the pickers,
    // then Activate, so every rule of the window holds. A refusal is
    // answered with the window's own words instead of a message box, and
    // leaves every control as it was (an armed action stays armed).
    CommandAnswer Carry(const cli::Command& command) noexcept;
    // The same, answered as soon as the model has done it: `answer` is
    // called before the window work the command leaves (the countdown's
    // window shown or hidden, the main window brought forward), which may
    // be slow, so a caller waiting for the answer is never kept waiting
    // for the window.
    void Carry(const cli::Command& command, const std::function<void(const CommandAnswer&)>& answer) noexcept;

    // RadioGroup2's items: "Set Time", "Set Delay".
    static constexpr std::int32_t kSetTimeItem = 0;
    static constexpr std::int32_t kSetDelayItem = 1;

    // 5 October 2007 20:04:48.474, the value the pickers are designed with.
    static constexpr Moment kPickerDesignValue = 39360.83667215278;

private:
    void ShowTimeGroup(bool shown);
    void ShowDelayGroup(bool shown);
    // The action whose radio button is checked; none when neither is.
    std::optional<Action> ChosenAction() const;
    void ArmTimer1(Interval interval, RunningPeriod::Kind kind);
    void FollowWallClock();
    // What comes when, while armed ("Shutdown at 23:00"); empty when
    // nothing is.
    std::string Coming();
    // While armed, the tray hint says what comes when.
    void ShowArmedHint();
    // While armed, the computer is kept from idle sleep, for what comes
    // when, and woken for it; each change of that is followed.
    void KeepAwakeWhileArmed();
    // When to wake a sleeping computer, while armed: a minute before the
    // moment, so the last countdown runs as if it had never slept; within
    // the last minute, at the moment itself.
    Instant WakeInstant();
    void ShowTimeLeft();
    void ShowNewPeriod();
    // A new period starts the warnings afresh; there are none while
    // nothing is armed.
    void BeginWarnings();
    void Warn();
    // When the action comes, on the wall clock.
    Instant ActionInstant();
    // The action's moment has come. It comes only when the user has
    // watched the countdown run down to it; otherwise (the computer slept
    // through, or was held up) a last minute of countdown starts now.
    void ActionDue();
    void StartLastMinute();
    void Act();
    void Disarm();
    // The values the system must receive: power off or reboot, forced.
    static constexpr ExitFlags FlagsOf(Action action) {
        return action == Action::Shutdown ? kShutdownFlags : kRestartFlags;
    }
    CommandAnswer CarryArm(const cli::Arm& arm);
    CommandAnswer CarryPostpone();
    // Whether a Postpone keeps the action within the longest wait.
    bool PostponeFits();
    // The status line: what comes when, or "Not Active".
    CommandAnswer Status();

    TForm2Dependencies services_;
    RunningPeriod period_{Timer1, Timer2};
    Warnings warnings_;
    KeepAwake awake_;
    // While a chosen date and time is armed.
    std::optional<WallClockDeadline> deadline_;
    bool closed_ = false;
    // From the moment the request is made until the window closes.
    bool acting_ = false;
    // The system answered, when the period was armed, that the action
    // needs a password: the request may then let it be asked for.
    bool asksPassword_ = false;
    // While a command is answered, the window work it causes waits here.
    ChangeHold windowWork_;
    // While a command is carried out, the first failure is kept here
    // instead of being shown.
    std::optional<std::string>* refusal_ = nullptr;
    // The engine's clock when the time left was last displayed.
    std::uint64_t lastDisplayMs_ = 0;
    std::vector<TControl*> controls_;        // in the layout table's order
    std::array<TControl*, 3> countdownControls_; // in the countdown table's order
};

// The program's main window, once it is created.
extern TForm2* Form2;

} // namespace vesperon
