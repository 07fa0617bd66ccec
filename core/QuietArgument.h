#pragma once

#include "ArgumentText.h"

#include <cstdint>
#include <string>
#include <string_view>

// What "--after-quiet" waits for: the network or the processors staying
// below a level for a while. Read here from the words as given; what the
// machine does meanwhile only the system's counters can say.
namespace vesperon::cli {

enum class Activity { Network, Processor };

// A level: bytes a second for the network, tenths of a percent of all
// processors' time for the processors.
struct QuietLevel {
    std::uint64_t value = 0;
    friend bool operator==(QuietLevel, QuietLevel) = default;
};

struct Quiet {
    Activity activity = Activity::Network;
    QuietLevel below;
    std::int64_t forSeconds = 0;
    friend bool operator==(const Quiet&, const Quiet&) = default;
};

// The levels taken when --below is not given. An idle desktop's own
// traffic (mail and calendar checks, sync clients, name lookups, updates'
// checks) comes to a few KiB/s, and a download worth waiting for to a few
// hundred KiB/s or more: 50 KiB/s lies between. An idle desktop's
// processors are 1 to 5 % busy, a render or a build keeps at least one
// processor of eight (12.5 %) busy: 10 %.
inline constexpr QuietLevel kQuietNetworkLevel{50 * 1024};
inline constexpr QuietLevel kQuietProcessorLevel{100};
// How long the quiet must last when --for is not given, and its bounds.
inline constexpr std::int64_t kQuietForSeconds = 5 * 60;
inline constexpr std::int64_t kShortestQuietSeconds = 10;
inline constexpr std::int64_t kLongestQuietSeconds = 24 * 60 * 60;
// The bounds of a level.
inline constexpr QuietLevel kLowestRate{1024};
inline constexpr QuietLevel kHighestRate{1024ULL * 1024 * 1024};
inline constexpr QuietLevel kLowestShare{10};
inline constexpr QuietLevel kHighestShare{990};

// "network" or "cpu".
Parsed<Activity> ReadActivity(std::string_view word);
std::string_view ActivityWord(Activity activity);
QuietLevel DefaultLevel(Activity activity);

// A rate for the network (50k, 1m, 1.5m: KiB/s and MiB/s), a share for
// the processors (10%, 2.5%).
Parsed<QuietLevel> ReadLevel(Activity activity, std::string_view word);

// How long the quiet must last: a DURATION as --in takes it, 0:0:10 to
// 24 hours, in seconds.
Parsed<std::int64_t> ReadQuietFor(std::string_view word);

// "12 KiB/s", "2.4 MiB/s", "512 B/s".
std::string RateText(std::uint64_t bytesPerSecond);
// "10%", "2.5%".
std::string ShareText(std::uint64_t tenthsOfAPercent);
// A level or a measure in its activity's words.
std::string LevelText(Activity activity, std::uint64_t value);

} // namespace vesperon::cli
