/*
 * Steps the quiet wait over the counters: Refusal takes the first reading, so counters the system
 * cannot give refuse the wait before it starts; each Next pauses one period, then hands a fresh
 * reading to the watch, which says whether the quiet has lasted.
 */
#include "QuietWait.h"

#include <system_error>

namespace vesperon::process {
namespace {

std::string CannotRead(cli::Activity activity, const std::system_error& failure) {
    return std::string("Cannot read the ") +
           (activity == cli::Activity::Network ? "network's counters: " : "processors' counters: ") + failure.what();
}

} // namespace

std::optional<std::string> QuietCondition::Refusal() {
    try {
        watch_.Take(counters_.Read(quiet_.activity));
        return std::nullopt;
    } catch (const std::system_error& failure) {
        return CannotRead(quiet_.activity, failure);
    }
}

Step QuietCondition::Next() {
    const PauseEnd paused = counters_.Pause(period_);
    // An interrupted pause returns before any reading is taken.
    if (paused.interrupted) return {Step::Kind::Interrupted, paused.signal, {}};
    try {
        // A default Step is Met, which ends the wait.
        if (watch_.Take(counters_.Read(quiet_.activity)).met) return {};
        return {Step::Kind::Changed, 0, {}};
    } catch (const std::system_error& failure) {
        return {Step::Kind::Failed, 0, CannotRead(quiet_.activity, failure)};
    }
}

const cli::AfterQuiet* AfterQuietOf(const cli::CommandLine& line) {
    const auto* command = std::get_if<cli::Command>(&line);
    return command != nullptr ? std::get_if<cli::AfterQuiet>(command) : nullptr;
}

} // namespace vesperon::process
