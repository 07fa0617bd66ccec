#include "QuietOptions.h"

#include <string>

namespace vesperon::cli {
namespace {

constexpr std::string_view kAfterQuiet = "--after-quiet";
constexpr std::string_view kBelow = "--below";
constexpr std::string_view kFor = "--for";

} // namespace

bool QuietOptions::Takes(std::string_view word) {
    return word == kAfterQuiet || word == kBelow || word == kFor;
}

std::optional<UsageError> QuietOptions::Take(std::string_view option, std::optional<std::string_view> value) {
    std::optional<std::string_view>& slot = option == kAfterQuiet ? activity_ : option == kBelow ? level_ : for_;
    if (slot) return UsageError{Quoted(option) + " is given twice"};
    if (!value) {
        if (option == kAfterQuiet) return UsageError{"'--after-quiet' needs what to wait for: network or cpu"};
        if (option == kBelow) {
            return UsageError{"'--below' needs a level: a rate like 50k or 1m for network, a share like 10% for cpu"};
        }
        return UsageError{"'--for' needs a duration: how long it must stay quiet, 0:0:10 to 24:0:0"};
    }
    slot = *value;
    if (option == kAfterQuiet) {
        const Parsed<Activity> activity = ReadActivity(*value);
        if (const UsageError* error = ErrorOf(activity)) return *error;
        quiet_.activity = std::get<Activity>(activity);
    } else if (option == kFor) {
        const Parsed<std::int64_t> seconds = ReadQuietFor(*value);
        if (const UsageError* error = ErrorOf(seconds)) return *error;
        quiet_.forSeconds = std::get<std::int64_t>(seconds);
    }
    return std::nullopt;
}

UsageError QuietOptions::Unattached() const {
    return UsageError{std::string(level_ ? "'--below'" : "'--for'") + " goes with --after-quiet"};
}

Parsed<Quiet> QuietOptions::Read() const {
    Quiet quiet = quiet_;
    quiet.below = DefaultLevel(quiet.activity);
    if (!for_) quiet.forSeconds = kQuietForSeconds;
    if (level_) {
        const Parsed<QuietLevel> level = ReadLevel(quiet.activity, *level_);
        if (const UsageError* error = ErrorOf(level)) return *error;
        quiet.below = std::get<QuietLevel>(level);
    }
    return quiet;
}

} // namespace vesperon::cli
