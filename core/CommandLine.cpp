#include "CommandLine.h"

#include "IntegerText.h"
#include "QuietOptions.h"

#include <cstddef>

// The arguments are read left to right, once: an option that takes a value
// takes the next argument, unless that is another option, so "--in --at"
// says the duration is missing rather than calling "--at" a bad duration.
// Each value is read by its own reader (DurationArgument.h,
// MomentArgument.h), which gives the value or the reason in words; the
// reasons quote the argument as it was given, cut down to something safe to
// print on one line.
namespace vesperon::cli {
namespace {

constexpr std::string_view kShutdown = "--shutdown";
constexpr std::string_view kRestart = "--restart";
constexpr std::string_view kIn = "--in";
constexpr std::string_view kAt = "--at";
constexpr std::string_view kAfterExit = "--after-exit";

// An option's name: its word without the "--".
constexpr std::string_view NameOf(std::string_view option) {
    return option.substr(2);
}

constexpr std::string_view OptionOf(Action action) {
    return action == Action::Restart ? kRestart : kShutdown;
}
constexpr std::string_view OptionOf(Trigger trigger) {
    return trigger == Trigger::At ? kAt : kIn;
}

// An option's word, as opposed to a value.
bool IsOption(std::string_view argument) {
    return argument.starts_with("--");
}

// The words that are a whole command by themselves.
std::optional<Command> StandaloneCommand(std::string_view word) {
    if (word == "--cancel") return Cancel{};
    if (word == "--status") return Status{};
    if (word == "--postpone") return Postpone{};
    if (word == "--show") return Show{};
    if (word == "--help" || word == "/?") return Help{};
    if (word == "--version") return Version{};
    return std::nullopt;
}

// The arguments, read left to right, and what they have said so far.
class Reader {
public:
    // The arguments after those already said (given counts them, so a
    // reason numbers each argument where it stands).
    explicit Reader(std::span<const std::string_view> arguments, std::size_t given = 0)
        : arguments_(arguments), given_(given) {}

    CommandLine Read() {
        if (const std::optional<UsageError> empty = EmptyArgument()) return *empty;
        return ReadRest();
    }

    // The action and the trigger are said already; the arguments are the
    // words after the trigger's option.
    CommandLine ReadAfter(std::string_view actionWord, std::string_view triggerWord) {
        if (const std::optional<UsageError> empty = EmptyArgument()) return *empty;
        actionWord_ = actionWord;
        if (const std::optional<UsageError> refusal = TakeTrigger(triggerWord)) return *refusal;
        return ReadRest();
    }

private:
    std::optional<UsageError> EmptyArgument() const {
        for (std::size_t i = 0; i < arguments_.size(); ++i) {
            if (arguments_[i].empty()) {
                return UsageError{"argument " + IntToStr(static_cast<std::int64_t>(given_ + i + 1)) + " is empty"};
            }
        }
        return std::nullopt;
    }

    CommandLine ReadRest() {
        while (next_ < arguments_.size()) {
            const std::string_view word = arguments_[next_++];
            if (const std::optional<Command> command = StandaloneCommand(word)) {
                if (given_ + arguments_.size() > 1) return UsageError{Quoted(word) + " takes no other arguments"};
                return *command;
            }
            std::optional<UsageError> refusal;
            if (word == kShutdown || word == kRestart) {
                refusal = TakeAction(word);
            } else if (word == kIn || word == kAt) {
                refusal = TakeTrigger(word);
            } else if (word == kAfterExit) {
                refusal = TakeExitTarget();
            } else if (QuietOptions::Takes(word)) {
                refusal = quiet_.Take(word, TakeValue());
            } else if (word.starts_with('-')) {
                refusal = UsageError{"unknown option " + Quoted(word)};
            } else {
                refusal = UsageError{"unexpected argument " + Quoted(word)};
            }
            if (refusal) return *refusal;
        }
        const Action action = actionWord_ == kRestart ? Action::Restart : Action::Shutdown;
        if (quiet_.Given()) {
            if (!quiet_.HasActivity()) return quiet_.Unattached();
            if (target_) return UsageError{"choose one wait: --after-exit or --after-quiet"};
            Parsed<Quiet> quiet = quiet_.Read();
            if (const UsageError* error = ErrorOf(quiet)) return *error;
            if (triggerWord_ == kAt) return UsageError{"'--after-quiet' goes with --in DURATION, not with --at"};
            return Command{AfterQuiet{std::get<Quiet>(quiet), Arm{action, when_.value_or(kAfterExitDelay)}}};
        }
        if (target_) {
            if (triggerWord_ == kAt) return UsageError{"'--after-exit' goes with --in DURATION, not with --at"};
            CommandLine line{std::in_place_type<Command>, std::in_place_type<AfterExit>, std::move(*target_),
                             Arm{action, when_.value_or(kAfterExitDelay)}};
            return line;
        }
        // Only an action word is left without a trigger: anything else has
        // returned by now.
        if (!when_) {
            return UsageError{Quoted(actionWord_.value_or(kShutdown)) + " needs --in DURATION or --at [DATE] TIME"};
        }
        return Command{Arm{action, *when_}};
    }

    std::optional<UsageError> TakeAction(std::string_view word) {
        if (actionWord_ == word) return UsageError{Quoted(word) + " is given twice"};
        if (actionWord_) return UsageError{"choose one action: --shutdown or --restart"};
        actionWord_ = word;
        return std::nullopt;
    }

    std::optional<UsageError> TakeTrigger(std::string_view word) {
        if (triggerWord_ == word) return UsageError{Quoted(word) + " is given twice"};
        if (triggerWord_) return UsageError{"choose one trigger: --in or --at"};
        triggerWord_ = word;
        if (word == kIn) return TakeDuration();
        return TakeClockTime();
    }

    // The next argument, when it is a value rather than the next option.
    std::optional<std::string_view> TakeValue() {
        if (next_ == arguments_.size() || IsOption(arguments_[next_])) return std::nullopt;
        return arguments_[next_++];
    }

    std::optional<UsageError> TakeDuration() {
        const std::optional<std::string_view> value = TakeValue();
        if (!value) return UsageError{"'--in' needs a duration: H:M:S, or a number with units (90s, 45m, 1h30m)"};
        const Parsed<Delay> delay = ReadDuration(*value);
        if (const UsageError* error = ErrorOf(delay)) return *error;
        when_ = std::get<Delay>(delay);
        return std::nullopt;
    }

    std::optional<UsageError> TakeClockTime() {
        const std::optional<std::string_view> value = TakeValue();
        if (!value) {
            return UsageError{"'--at' needs a time: HH:MM or HH:MM:SS, with a date YYYY-MM-DD before it if wanted"};
        }
        ClockTime clockTime;
        std::string_view timeText = *value;
        if (IsDateShaped(*value)) {
            const Parsed<CalendarDate> date = ReadDate(*value);
            if (const UsageError* error = ErrorOf(date)) return *error;
            clockTime.date = std::get<CalendarDate>(date);
            const std::optional<std::string_view> time = TakeValue();
            if (!time) {
                return UsageError{Quoted("--at " + std::string(*value)) +
                                  " needs a time after the date: HH:MM or HH:MM:SS"};
            }
            timeText = *time;
        } else if (value->find(':') == std::string_view::npos) {
            return UsageError{Quoted(*value) + " is neither a date (YYYY-MM-DD) nor a time (HH:MM or HH:MM:SS)"};
        }
        const Parsed<ClockTime> time = ReadTimeOfDay(timeText);
        if (const UsageError* error = ErrorOf(time)) return *error;
        const ClockTime& t = std::get<ClockTime>(time);
        clockTime.hour = t.hour;
        clockTime.minute = t.minute;
        clockTime.second = t.second;
        when_ = clockTime;
        return std::nullopt;
    }

    std::optional<UsageError> TakeExitTarget() {
        if (target_) return UsageError{Quoted(kAfterExit) + " is given twice"};
        const std::optional<std::string_view> value = TakeValue();
        if (!value) return UsageError{"'--after-exit' needs a process: its ID (4242) or its program's name (blender)"};
        std::variant<ExitTarget, NotATarget> read = ReadExitTarget(*value);
        if (const auto* wrong = std::get_if<NotATarget>(&read)) {
            return UsageError{Quoted(*value) + " is not a process: " + wrong->why};
        }
        target_ = std::get<ExitTarget>(std::move(read));
        return std::nullopt;
    }

    std::span<const std::string_view> arguments_;
    std::size_t given_;
    std::size_t next_ = 0;
    std::optional<std::string_view> actionWord_;
    std::optional<std::string_view> triggerWord_;
    std::optional<std::variant<Delay, ClockTime>> when_;
    std::optional<ExitTarget> target_;
    QuietOptions quiet_;
};

} // namespace

std::vector<std::string> ArgumentsOf(const Arm& arm) {
    std::vector<std::string> arguments{std::string(OptionOf(arm.action))};
    if (const auto* delay = std::get_if<Delay>(&arm.when)) {
        const std::array<std::string, 3> fields = FieldTexts(*delay);
        arguments.insert(arguments.end(), {std::string(kIn), fields[0] + ":" + fields[1] + ":" + fields[2]});
        return arguments;
    }
    arguments.emplace_back(kAt);
    for (std::string& word : MomentWords(std::get<ClockTime>(arm.when))) arguments.push_back(std::move(word));
    return arguments;
}

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
    if (arguments.empty()) return NoCommand{};
    return Reader(arguments).Read();
}

std::optional<Action> ActionNamed(std::string_view name) {
    if (name == NameOf(kShutdown)) return Action::Shutdown;
    if (name == NameOf(kRestart)) return Action::Restart;
    return std::nullopt;
}

std::string_view ActionName(Action action) {
    return NameOf(OptionOf(action));
}

std::optional<Trigger> TriggerNamed(std::string_view name) {
    if (name == NameOf(kIn)) return Trigger::In;
    if (name == NameOf(kAt)) return Trigger::At;
    return std::nullopt;
}

std::string_view TriggerName(Trigger trigger) {
    return NameOf(OptionOf(trigger));
}

CommandLine ParseArming(Action action, Trigger trigger, std::span<const std::string_view> words) {
    // Two arguments are said already: the action's option and the trigger's.
    constexpr std::size_t kSaid = 2;
    return Reader(words, kSaid).ReadAfter(OptionOf(action), OptionOf(trigger));
}

} // namespace vesperon::cli
