#include "QuietWatch.h"

#include "TimeArithmetic.h"

#include <algorithm>
#include <limits>

namespace vesperon {
namespace {

constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

const ActivityCounter* Find(const std::vector<ActivityCounter>& counters, std::string_view key) {
    const auto found = std::ranges::find(counters, key, &ActivityCounter::key);
    return found == counters.end() ? nullptr : &*found;
}

std::string Duration(std::int64_t seconds) {
    return FormatTimeLeft(SplitTimeLeft(seconds * 1000));
}

std::string Subject(cli::Activity activity) {
    return activity == cli::Activity::Network ? "the network" : "the processors";
}

// a * b, saturated: a burst so large is busy whatever it is exactly.
std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > kMost / b ? kMost : a * b;
}

} // namespace

QuietWatch::Measure QuietWatch::Interval(const ActivityReading& before, const ActivityReading& after) const {
    std::uint64_t busy = 0;
    std::uint64_t idle = 0;
    for (const ActivityCounter& counter : after.counters) {
        const ActivityCounter* earlier = Find(before.counters, counter.key);
        if (earlier == nullptr) continue;
        if (counter.value < earlier->value) return {};
        const std::uint64_t grown = counter.value - earlier->value;
        std::uint64_t& sum = counter.key == kIdleCounter ? idle : busy;
        sum = grown > kMost - sum ? kMost : sum + grown;
    }
    const std::uint64_t elapsedMs = after.atMs - before.atMs;
    if (quiet_.activity == cli::Activity::Network) {
        // Bytes a second: below the level when busy * 1000 < level * elapsed.
        const std::uint64_t scaled = Times(busy, 1000);
        return {true, scaled < Times(quiet_.below.value, elapsedMs), scaled / elapsedMs};
    }
    const std::uint64_t total = busy > kMost - idle ? kMost : busy + idle;
    if (total == 0) return {}; // no time counted: nothing to judge by
    const std::uint64_t scaled = Times(busy, 1000);
    return {true, scaled < Times(quiet_.below.value, total), scaled / total};
}

QuietWatch::State QuietWatch::Take(const ActivityReading& reading) {
    if (!last_) {
        last_ = reading;
        return state_;
    }
    if (reading.atMs <= last_->atMs) return state_;
    const Measure measure = Interval(*last_, reading);
    if (measure.known && measure.quiet) {
        if (!quietSinceMs_) quietSinceMs_ = last_->atMs;
    } else {
        quietSinceMs_.reset();
    }
    last_ = reading;
    state_.now = measure.known ? std::optional<std::uint64_t>(measure.value) : std::nullopt;
    state_.quietMs = quietSinceMs_ ? static_cast<std::int64_t>(reading.atMs - *quietSinceMs_) : 0;
    state_.met = quietSinceMs_.has_value() && state_.quietMs >= quiet_.forSeconds * 1000;
    return state_;
}

std::string QuietLine(const cli::Quiet& quiet, const QuietWatch::State& state) {
    std::string line = "Waiting for " + Subject(quiet.activity) + " to be quiet";
    if (state.now) {
        line += ": " + cli::LevelText(quiet.activity, *state.now);
        line += state.quietMs > 0 ? ", quiet for " + Duration(state.quietMs / 1000) : std::string(" now");
    }
    return line + " (below " + cli::LevelText(quiet.activity, quiet.below.value) + " for " +
           Duration(quiet.forSeconds) + ")";
}

std::string QuietMetLine(const cli::Quiet& quiet) {
    std::string subject = Subject(quiet.activity);
    subject.front() = 'T';
    return subject + (quiet.activity == cli::Activity::Network ? " has" : " have") + " been quiet for " +
           Duration(quiet.forSeconds) + " (below " + cli::LevelText(quiet.activity, quiet.below.value) + ")";
}

} // namespace vesperon
