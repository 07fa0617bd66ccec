#include "CommandLine.h"

#include "IntegerText.h"
#include "PrintableText.h"
#include "ProgramName.h"

#include <chrono>
#include <cstddef>
#include <limits>

// The arguments are read left to right, once: an option that takes a value
// takes the next argument, unless that is another option, so "--in --at"
// says the duration is missing rather than calling "--at" a bad duration.
// Each value is parsed by a small reader that either gives the value or
// the reason in words; the reasons quote the argument as it was given, cut
// down to something safe to print on one line.
namespace vesperon::cli {
namespace {

template <typename T>
using Parsed = std::variant<T, UsageError>;

constexpr std::string_view kShutdown = "--shutdown";
constexpr std::string_view kRestart = "--restart";
constexpr std::string_view kIn = "--in";
constexpr std::string_view kAt = "--at";
constexpr std::string_view kAfterExit = "--after-exit";

constexpr std::int64_t kLargestField = std::numeric_limits<std::int32_t>::max();
// Longer arguments are cut in a reason: it is meant to be read.
constexpr std::size_t kLongestQuote = 40;

// The argument in quotes, on one line whatever it holds, made printable
// (PrintableText.h), and a long one cut at a character boundary.
std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    std::size_t end = text.size();
    if (end > kLongestQuote) {
        end = kLongestQuote;
        // Back to the start of a UTF-8 sequence, never into the middle of one.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) --end;
    }
    quoted += PrintableText(text.substr(0, end));
    if (end < text.size()) quoted += "...";
    return quoted + "'";
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The run of ASCII digits at the front of a text and its value. The value
// stops growing once it is past what a field holds, so any run is safe.
struct Digits {
    std::size_t count = 0;
    std::int64_t value = 0;
};

Digits LeadingDigits(std::string_view text) {
    Digits digits;
    while (digits.count < text.size() && IsDigit(text[digits.count])) {
        if (digits.value <= kLargestField) digits.value = digits.value * 10 + (text[digits.count] - '0');
        ++digits.count;
    }
    return digits;
}

// Whether a "-" comes before a number anywhere: "1h-5m" is as negative as "-5m".
bool HasNegativeNumber(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '-' && IsDigit(text[i + 1])) return true;
    }
    return false;
}

// An option's word, as opposed to a value.
bool IsOption(std::string_view argument) {
    return argument.starts_with("--");
}

std::string TooLarge(std::string_view digits) {
    return Quoted(digits) + " is more than a field holds (" + IntToStr(kLargestField) + ")";
}

// H:M:S: three whole numbers, each for its own field.
Parsed<Delay> ParseFieldsDuration(std::string_view rest, auto refuse) {
    std::array<std::int32_t, 3> fields{};
    std::size_t filled = 0;
    while (true) {
        const Digits digits = LeadingDigits(rest);
        if (filled == fields.size() || digits.count == 0) return refuse("H:M:S takes three whole numbers");
        if (digits.value > kLargestField) return refuse(TooLarge(rest.substr(0, digits.count)));
        fields[filled++] = static_cast<std::int32_t>(digits.value);
        rest.remove_prefix(digits.count);
        if (rest.empty()) break;
        if (rest.front() != ':') return refuse("H:M:S takes three whole numbers");
        rest.remove_prefix(1);
    }
    if (filled != fields.size()) return refuse("H:M:S takes three whole numbers");
    return Delay{fields[0], fields[1], fields[2]};
}

// A number with units: h, m and s in that order, each at most once.
Parsed<Delay> ParseUnitsDuration(std::string_view text, auto refuse) {
    constexpr std::string_view kUnits = "hms";
    Delay delay;
    std::int32_t* const fields[] = {&delay.hours, &delay.minutes, &delay.seconds};
    std::size_t lastUnit = kUnits.size(); // none yet
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::string_view before = text.substr(0, text.size() - rest.size());
        const Digits digits = LeadingDigits(rest);
        if (digits.count == 0) {
            if (before.empty()) return refuse("it must start with a number");
            return refuse("unexpected " + Quoted(rest) + " after " + Quoted(before));
        }
        const std::string_view number = rest.substr(0, digits.count);
        if (digits.value > kLargestField) return refuse(TooLarge(number));
        rest.remove_prefix(digits.count);
        if (rest.empty()) return refuse(Quoted(number) + " needs a unit (h, m or s), or write H:M:S");
        const std::size_t unit = kUnits.find(rest.front());
        if (unit == std::string_view::npos) {
            return refuse(Quoted(number) + " is followed by " + Quoted(rest) + ", not by a unit (h, m or s)");
        }
        if (lastUnit != kUnits.size()) {
            if (unit == lastUnit) return refuse(std::string("the unit ") + rest.front() + " comes twice");
            if (unit < lastUnit) return refuse("the units go in the order h, m, s");
        }
        *fields[unit] = static_cast<std::int32_t>(digits.value);
        lastUnit = unit;
        rest.remove_prefix(1);
    }
    return delay;
}

Parsed<Delay> ParseDuration(std::string_view text) {
    const auto refuse = [text](const std::string& why) {
        return UsageError{Quoted(text) + " is not a duration: " + why};
    };
    if (HasNegativeNumber(text)) return refuse("it must not be negative");
    if (text.find(':') != std::string_view::npos) return ParseFieldsDuration(text, refuse);
    return ParseUnitsDuration(text, refuse);
}

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// HH:MM or HH:MM:SS; the hour may have one digit (7:30), minutes and
// seconds always have two, so 7:5 is not read as 7:05 or 7:50.
Parsed<TimeOfDay> ParseTime(std::string_view text) {
    const auto refuse = [text](const std::string& why) {
        return UsageError{Quoted(text) + " is not a time: " + why};
    };
    constexpr std::string_view kShape = "it takes HH:MM or HH:MM:SS";
    std::string_view rest = text;
    const auto take = [&rest](std::size_t fewest, std::size_t most) -> std::optional<int> {
        const Digits digits = LeadingDigits(rest);
        if (digits.count < fewest || digits.count > most) return std::nullopt;
        rest.remove_prefix(digits.count);
        return static_cast<int>(digits.value);
    };
    const auto takeColon = [&rest] {
        if (rest.empty() || rest.front() != ':') return false;
        rest.remove_prefix(1);
        return true;
    };

    const std::optional<int> hour = take(1, 2);
    if (!hour || !takeColon()) return refuse(std::string(kShape));
    const std::optional<int> minute = take(2, 2);
    if (!minute) return refuse(std::string(kShape));
    std::optional<int> second = 0;
    if (!rest.empty()) {
        if (!takeColon()) return refuse(std::string(kShape));
        second = take(2, 2);
        if (!second || !rest.empty()) return refuse(std::string(kShape));
    }
    if (*hour > 23) return refuse("the hour must be from 00 to 23");
    if (*minute > 59) return refuse("the minute must be from 00 to 59");
    if (*second > 59) return refuse("the second must be from 00 to 59");
    return TimeOfDay{*hour, *minute, *second};
}

// YYYY-MM-DD, exactly: four, two and two digits.
bool IsDateShaped(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    constexpr std::array<std::size_t, 8> kDigitPlaces = {0, 1, 2, 3, 5, 6, 8, 9};
    for (const std::size_t place : kDigitPlaces) {
        if (!IsDigit(text[place])) return false;
    }
    return true;
}

int DigitsValue(std::string_view digits) {
    return static_cast<int>(LeadingDigits(digits).value);
}

Parsed<CalendarDate> ParseDate(std::string_view text) {
    const auto refuse = [text](const std::string& why) {
        return UsageError{Quoted(text) + " is not a date: " + why};
    };
    constexpr std::array<std::string_view, 12> kMonthNames = {"January", "February", "March",     "April",
                                                              "May",     "June",     "July",      "August",
                                                              "September", "October", "November", "December"};
    const CalendarDate date{DigitsValue(text.substr(0, 4)), DigitsValue(text.substr(5, 2)),
                            DigitsValue(text.substr(8, 2))};
    if (date.year < 1) return refuse("the year must be from 0001 to 9999");
    if (date.month < 1 || date.month > 12) return refuse("the month must be from 01 to 12");
    using namespace std::chrono;
    const auto length =
        static_cast<int>(static_cast<unsigned>((year{date.year} / month{static_cast<unsigned>(date.month)} / last).day()));
    if (date.day < 1 || date.day > length) {
        return refuse("the day must be from 01 to " + IntToStr(length) + " in " +
                      std::string(kMonthNames[static_cast<std::size_t>(date.month - 1)]) + " " +
                      IntToStr(date.year));
    }
    return date;
}

template <typename T>
const UsageError* ErrorOf(const Parsed<T>& parsed) {
    return std::get_if<UsageError>(&parsed);
}

// The words that are a whole command by themselves.
std::optional<Command> StandaloneCommand(std::string_view word) {
    if (word == "--cancel") return Cancel{};
    if (word == "--status") return Status{};
    if (word == "--show") return Show{};
    if (word == "--help" || word == "/?") return Help{};
    if (word == "--version") return Version{};
    return std::nullopt;
}

// The arguments, read left to right, and what they have said so far.
class Reader {
public:
    explicit Reader(std::span<const std::string_view> arguments) : arguments_(arguments) {}

    CommandLine Read() {
        for (std::size_t i = 0; i < arguments_.size(); ++i) {
            if (arguments_[i].empty()) {
                return UsageError{"argument " + IntToStr(static_cast<std::int64_t>(i + 1)) + " is empty"};
            }
        }
        while (next_ < arguments_.size()) {
            const std::string_view word = arguments_[next_++];
            if (const std::optional<Command> command = StandaloneCommand(word)) {
                if (arguments_.size() > 1) return UsageError{Quoted(word) + " takes no other arguments"};
                return *command;
            }
            std::optional<UsageError> refusal;
            if (word == kShutdown || word == kRestart) {
                refusal = TakeAction(word);
            } else if (word == kIn || word == kAt) {
                refusal = TakeTrigger(word);
            } else if (word == kAfterExit) {
                refusal = TakeExitTarget();
            } else if (word.starts_with('-')) {
                refusal = UsageError{"unknown option " + Quoted(word)};
            } else {
                refusal = UsageError{"unexpected argument " + Quoted(word)};
            }
            if (refusal) return *refusal;
        }
        const Action action = actionWord_ == kRestart ? Action::Restart : Action::Shutdown;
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

private:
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
        const Parsed<Delay> delay = ParseDuration(*value);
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
            const Parsed<CalendarDate> date = ParseDate(*value);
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
        const Parsed<TimeOfDay> time = ParseTime(timeText);
        if (const UsageError* error = ErrorOf(time)) return *error;
        const TimeOfDay& t = std::get<TimeOfDay>(time);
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
    std::size_t next_ = 0;
    std::optional<std::string_view> actionWord_;
    std::optional<std::string_view> triggerWord_;
    std::optional<std::variant<Delay, ClockTime>> when_;
    std::optional<ExitTarget> target_;
};

} // namespace

std::array<std::string, 3> FieldTexts(const Delay& delay) {
    return {IntToStr(delay.hours), IntToStr(delay.minutes), IntToStr(delay.seconds)};
}

std::vector<std::string> ArgumentsOf(const Arm& arm) {
    std::vector<std::string> arguments{std::string(arm.action == Action::Restart ? kRestart : kShutdown)};
    if (const auto* delay = std::get_if<Delay>(&arm.when)) {
        const std::array<std::string, 3> fields = FieldTexts(*delay);
        arguments.insert(arguments.end(), {std::string(kIn), fields[0] + ":" + fields[1] + ":" + fields[2]});
        return arguments;
    }
    arguments.emplace_back(kAt);
    for (std::string& word : MomentWords(std::get<ClockTime>(arm.when))) arguments.push_back(std::move(word));
    return arguments;
}

std::vector<std::string> MomentWords(const ClockTime& time) {
    const auto padded = [](int value, std::size_t width) {
        std::string digits = IntToStr(value);
        return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
    };
    std::vector<std::string> words;
    if (time.date) {
        words.push_back(padded(time.date->year, 4) + "-" + padded(time.date->month, 2) + "-" +
                        padded(time.date->day, 2));
    }
    words.push_back(padded(time.hour, 2) + ":" + padded(time.minute, 2) + ":" + padded(time.second, 2));
    return words;
}

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
    if (arguments.empty()) return NoCommand{};
    return Reader(arguments).Read();
}

std::string HelpText() {
    return "Usage:\n"
           "  vesperon [--shutdown | --restart] --in DURATION\n"
           "  vesperon [--shutdown | --restart] --at [DATE] TIME\n"
           "  vesperon [--shutdown | --restart] --after-exit PID|NAME [--in DURATION]\n"
           "  vesperon --cancel\n"
           "  vesperon --status\n"
           "  vesperon --show\n"
           "  vesperon --help | --version\n"
           "\n"
           "Options:\n"
           "  --shutdown        shut the computer down (the default)\n"
           "  --restart         restart the computer instead\n"
           "  --in DURATION     after DURATION: H:M:S (1:30:0), or with units h, m, s in that order (90s, 1h30m)\n"
           "  --at [DATE] TIME  at TIME (HH:MM or HH:MM:SS, 24-hour) on DATE (YYYY-MM-DD); no DATE: when TIME next comes\n"
           "  --after-exit PID|NAME\n"
           "                    first wait until process PID has ended, or until no process of yours\n"
           "                    named NAME is left; then --in DURATION (default 0:1:0). Ctrl-C stops\n"
           "                    the wait and arms nothing\n"
           "  --cancel          cancel the shutdown or restart that is armed\n"
           "  --status          say what is armed and when; exit code 1 when nothing is\n"
           "  --show            show the window\n"
           "  --help, /?        show this help\n"
           "  --version         show the program's version\n"
           "\n"
           "Exit codes: 0 done, 1 nothing armed (--status), 2 a usage error or a refused value,\n"
           "3 the running program could not be reached or started.\n";
}

std::string VersionText(std::string_view version) {
    return std::string(kProgramName) + " " + std::string(version);
}

} // namespace vesperon::cli
