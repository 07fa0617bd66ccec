// The window's side of a command: the running program carries it out as the
// user would, through the controls and their handlers (the answers a start
// gives by itself are in Commands.cpp, which knows nothing of the window).
#include "TForm2.h"

#include "CommandHelp.h"
#include "CommandMoment.h"
#include "Error.h"

#include <string>
#include <type_traits>
#include <variant>

namespace vesperon {
namespace {

// The controls a command may change, as they were before it.
struct Choices {
    bool shutdown;
    bool restart;
    std::int32_t trigger;
    std::string hours;
    std::string minutes;
    std::string seconds;
    Moment timeOfDay;
    Moment date;
};

} // namespace

CommandAnswer TForm2::Carry(const cli::Command& command) noexcept {
    try {
        if (closed_ || acting_) return {cli::kExitUnreachable, {}, std::string(kProgramEnding)};
        return std::visit(
            [this](const auto& carried) -> CommandAnswer {
                using Kind = std::decay_t<decltype(carried)>;
                if constexpr (std::is_same_v<Kind, cli::Arm>) {
                    return CarryArm(carried);
                } else if constexpr (std::is_same_v<Kind, cli::Cancel>) {
                    if (!period_.Running()) return {cli::kExitDone, std::string(kNothingToCancel), {}};
                    Input(CancelButton, user::Click{});
                    return {cli::kExitDone, std::string(kCancelled), {}};
                } else if constexpr (std::is_same_v<Kind, cli::Status>) {
                    return Status();
                } else if constexpr (std::is_same_v<Kind, cli::Show>) {
                    windowWork_.Later([this] { services_.window.Show(); });
                    return {};
                } else if constexpr (std::is_same_v<Kind, cli::Postpone>) {
                    return CarryPostpone();
                } else if constexpr (std::is_same_v<Kind, cli::AfterExit>) {
                    // The wait is the command's own, in its terminal, before anything comes here.
                    return {cli::kExitRefused, {}, "--after-exit is carried out by the command itself"};
                } else if constexpr (std::is_same_v<Kind, cli::AfterQuiet>) {
                    return {cli::kExitRefused, {}, "--after-quiet is carried out by the command itself"};
                } else if constexpr (std::is_same_v<Kind, cli::Help>) {
                    return {cli::kExitDone, cli::HelpText(), {}};
                } else {
                    return {cli::kExitRefused, {}, "--version is answered by the command itself"};
                }
            },
            command);
    } catch (const std::exception& failure) {
        return {cli::kExitRefused, {}, ErrorReportText(failure.what())};
    }
}

void TForm2::Carry(const cli::Command& command, const std::function<void(const CommandAnswer&)>& answer) noexcept {
    windowWork_.Begin();
    const CommandAnswer carried = Carry(command);
    DispatchEvent([&] { answer(carried); });
    DispatchEvent([this] { windowWork_.Release(); });
}

CommandAnswer TForm2::Status() {
    const std::optional<Action> action = ChosenAction();
    if (!period_.Running() || !action) return {cli::kExitNothingArmed, std::string(kNotActive), {}};
    const CivilTime at = CivilOf(TruncateToSecond(services_.clock.LocalOf(ActionInstant())));
    std::string line = ArmedStatusLine(*action, at, FormatTimeLeft(SplitTimeLeft(period_.MsShown())));
    if (asksPassword_) line += ". " + std::string(kAsksPassword);
    return {cli::kExitDone, std::move(line), {}};
}

// What the countdown's Postpone does, with its limit said as the answer
// rather than in a message box.
CommandAnswer TForm2::CarryPostpone() {
    if (!period_.Running()) return {cli::kExitNothingArmed, std::string(kNothingToPostpone), {}};
    if (!PostponeFits()) return {cli::kExitRefused, {}, std::string(kPostponeTooFar)};
    std::optional<std::string> refusal;
    refusal_ = &refusal;
    Input(PostponeButton, user::Click{});
    refusal_ = nullptr;
    if (refusal) return {cli::kExitRefused, {}, *refusal};
    return Status();
}

// The command does what the user would: each change goes into the
// controls through the program's own setters (so the widgets show it) and
// the handlers the user's change would call, then Activate. A refusal on
// the way puts every control back.
CommandAnswer TForm2::CarryArm(const cli::Arm& arm) {
    const Choices before{RadioButton1.Checked(),   RadioButton2.Checked(),   RadioGroup2.ItemIndex(),
                         Edit1.Text(),             Edit2.Text(),             Edit3.Text(),
                         DateTimePicker1.DateTime(), DateTimePicker2.DateTime()};
    std::optional<std::string> refusal;
    refusal_ = &refusal;
    struct Release {
        std::optional<std::string>** slot;
        ~Release() { *slot = nullptr; }
    } release{&refusal_};

    (arm.action == Action::Shutdown ? RadioButton1 : RadioButton2).SetChecked(true);
    const bool byDelay = std::holds_alternative<cli::Delay>(arm.when);
    const std::int32_t trigger = byDelay ? kSetDelayItem : kSetTimeItem;
    if (RadioGroup2.ItemIndex() != trigger) {
        RadioGroup2.SetItemIndex(trigger);
        DispatchEvent([this] { RadioGroup2Click(RadioGroup2); });
    }
    if (byDelay) {
        const auto texts = cli::FieldTexts(std::get<cli::Delay>(arm.when));
        Edit1.SetText(texts[0]);
        Edit2.SetText(texts[1]);
        Edit3.SetText(texts[2]);
    } else {
        const Moment chosen = PickerMoment(std::get<cli::ClockTime>(arm.when), services_.clock);
        DispatchEvent([this, chosen] {
            DateTimePicker1.SetTime(chosen);
            DateTimePicker2.SetDate(chosen);
        });
    }
    if (!refusal) DispatchEvent([this] { Button1Click(Button1); });
    if (!refusal && !period_.Running()) refusal = "Nothing was armed";

    if (refusal) {
        RadioButton1.SetChecked(before.shutdown);
        RadioButton2.SetChecked(before.restart);
        RadioGroup2.SetItemIndex(before.trigger);
        ShowTimeGroup(before.trigger == kSetTimeItem);
        ShowDelayGroup(before.trigger == kSetDelayItem);
        Edit1.SetText(before.hours);
        Edit2.SetText(before.minutes);
        Edit3.SetText(before.seconds);
        DateTimePicker1.SetDateTime(before.timeOfDay);
        DateTimePicker2.SetDateTime(before.date);
        ShowArmedHint();
        return {cli::kExitRefused, {}, *refusal};
    }
    ShowArmedHint();
    return Status();
}

} // namespace vesperon
