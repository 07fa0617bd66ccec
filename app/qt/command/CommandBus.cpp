#include "CommandBus.h"

#include "PrintableText.h"

#include <time.h>

#include <optional>
#include <vector>

namespace vesperon::qt::bus {
namespace {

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
    strings.action = cli::ActionName(arm.action);
    if (const auto* delay = std::get_if<cli::Delay>(&arm.when)) {
        const auto fields = cli::FieldTexts(*delay);
        strings.trigger = cli::TriggerName(cli::Trigger::In);
        strings.moment = fields[0] + ":" + fields[1] + ":" + fields[2];
    } else {
        strings.trigger = cli::TriggerName(cli::Trigger::At);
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
    const std::optional<Action> actionRead = cli::ActionNamed(action);
    if (!actionRead) return cli::UsageError{"The action must be \"shutdown\" or \"restart\""};
    const std::optional<cli::Trigger> triggerRead = cli::TriggerNamed(trigger);
    if (!triggerRead) return cli::UsageError{"The trigger must be \"in\" or \"at\""};
    const std::size_t mostWords = *triggerRead == cli::Trigger::At ? 2 : 1; // DATE TIME, or a DURATION
    const std::vector<std::string_view> words = WordsOf(moment);
    if (words.size() > mostWords) return cli::UsageError{std::string(kMomentShape)};
    for (const std::string_view word : words) {
        if (word.empty()) return cli::UsageError{std::string(kMomentShape)};
    }
    const cli::CommandLine line = cli::ParseArming(*actionRead, *triggerRead, words);
    if (const auto* refused = std::get_if<cli::UsageError>(&line)) return *refused;
    // The words could only make an arming; the check says so where it is relied on.
    const auto* command = std::get_if<cli::Command>(&line);
    const auto* arm = command != nullptr ? std::get_if<cli::Arm>(command) : nullptr;
    if (arm == nullptr) return cli::UsageError{std::string(kMomentShape)};
    return *arm;
}

} // namespace vesperon::qt::bus
