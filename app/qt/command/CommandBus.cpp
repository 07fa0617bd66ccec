#include "CommandBus.h"

#include "PrintableText.h"

#include <time.h>

#include <vector>

namespace vesperon::qt::bus {
namespace {

constexpr std::string_view kShutdownString = "shutdown";
constexpr std::string_view kRestartString = "restart";
constexpr std::string_view kInString = "in";
constexpr std::string_view kAtString = "at";

constexpr std::string_view kMomentShape =
    "The moment must be a DURATION for \"in\", or TIME or DATE TIME (one space between) for \"at\"";

// The words of a moment, split at single spaces; an empty word (two spaces
// together, or one at either end) refuses the whole moment.
std::vector<std::string_view> WordsOf(std::string_view moment) {
    std::vector<std::string_view> words;
    while (true) {
        const std::size_t space = moment.find(' ');
        words.push_back(moment.substr(0, space));
        if (space == std::string_view::npos) break;
        moment.remove_prefix(space + 1);
    }
    return words;
}

} // namespace

std::string OneLine(std::string_view text) {
    return PrintableText(text.substr(0, text.find('\n')));
}

std::uint64_t MonotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000U + static_cast<std::uint64_t>(now.tv_nsec) / 1'000U;
}

ArmStrings StringsOf(const cli::Arm& arm) {
    ArmStrings strings;
    strings.action = arm.action == Action::Restart ? kRestartString : kShutdownString;
    if (const auto* delay = std::get_if<cli::Delay>(&arm.when)) {
        const auto fields = cli::FieldTexts(*delay);
        strings.trigger = kInString;
        strings.moment = fields[0] + ":" + fields[1] + ":" + fields[2];
    } else {
        strings.trigger = kAtString;
        for (const std::string& word : cli::MomentWords(std::get<cli::ClockTime>(arm.when))) {
            strings.moment += (strings.moment.empty() ? "" : " ") + word;
        }
    }
    return strings;
}

std::variant<cli::Arm, cli::UsageError> ReadArm(std::string_view action, std::string_view trigger,
                                                std::string_view moment) {
    if (action.size() > kLongestArmString || trigger.size() > kLongestArmString || moment.size() > kLongestArmString) {
        return cli::UsageError{"The request is too long"};
    }
    std::vector<std::string_view> arguments;
    if (action == kShutdownString) {
        arguments.push_back("--shutdown");
    } else if (action == kRestartString) {
        arguments.push_back("--restart");
    } else {
        return cli::UsageError{"The action must be \"shutdown\" or \"restart\""};
    }
    std::size_t mostWords = 1;
    if (trigger == kInString) {
        arguments.push_back("--in");
    } else if (trigger == kAtString) {
        arguments.push_back("--at");
        mostWords = 2; // DATE TIME
    } else {
        return cli::UsageError{"The trigger must be \"in\" or \"at\""};
    }
    const std::vector<std::string_view> words = WordsOf(moment);
    if (words.size() > mostWords) return cli::UsageError{std::string(kMomentShape)};
    for (const std::string_view word : words) {
        if (word.empty()) return cli::UsageError{std::string(kMomentShape)};
        arguments.push_back(word);
    }
    const cli::CommandLine line = cli::ParseCommandLine(arguments);
    if (const auto* refused = std::get_if<cli::UsageError>(&line)) return *refused;
    // The words could only make an arming; the check says so where it is relied on.
    const auto* command = std::get_if<cli::Command>(&line);
    const auto* arm = command != nullptr ? std::get_if<cli::Arm>(command) : nullptr;
    if (arm == nullptr) return cli::UsageError{std::string(kMomentShape)};
    return *arm;
}

} // namespace vesperon::qt::bus
