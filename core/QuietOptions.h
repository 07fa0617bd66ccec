#pragma once

#include "ArgumentText.h"
#include "QuietArgument.h"

#include <optional>
#include <string_view>

// --after-quiet's three options as the command line reads them, in any
// order: the activity, its level (read once the activity it measures is
// known, wherever it was given) and how long. Each value keeps the reason
// of its own reader (QuietArgument.h).
namespace vesperon::cli {

class QuietOptions {
public:
    // Whether the word is one of the three options.
    static bool Takes(std::string_view word);
    // The option and the value after it (none when the next word is another
    // option, or there is none); the reason when they are refused.
    std::optional<UsageError> Take(std::string_view option, std::optional<std::string_view> value);

    bool Given() const { return activity_ || level_ || for_; }
    bool HasActivity() const { return activity_.has_value(); }
    // Why a level or a time was given with no activity.
    UsageError Unattached() const;
    // The wait they ask for, the defaults filled in; only with an activity.
    Parsed<Quiet> Read() const;

private:
    std::optional<std::string_view> activity_;
    std::optional<std::string_view> level_;
    std::optional<std::string_view> for_;
    Quiet quiet_;
};

} // namespace vesperon::cli
