#pragma once

#include "QuietArgument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whether the network or the processors have been quiet long enough,
// judged from readings of the system's counters taken one after another
// (each front end's binding takes them; this is the judgement, once).
//
// A counter only grows: each interval's activity is what every counter
// grew by between two readings. A counter seen in one reading and not the
// other (an interface that came or went) counts for nothing in that
// interval; a counter that went back (an interface made again under the
// same name, counters reset, or a wrap) leaves the interval unknown, and
// an unknown interval is never quiet: the quiet starts again after it, so
// a burst that happened meanwhile is never taken for silence.
namespace vesperon {

struct ActivityCounter {
    std::string key;           // the network: an interface and a direction; the processors: "busy" or "idle"
    std::uint64_t value = 0;   // so far: bytes, or time in any unit the same for every key
    friend bool operator==(const ActivityCounter&, const ActivityCounter&) = default;
};

struct ActivityReading {
    std::uint64_t atMs = 0; // on a clock that stops while the machine sleeps
    std::vector<ActivityCounter> counters;
};

// The processors' counters' keys.
inline constexpr std::string_view kBusyCounter = "busy";
inline constexpr std::string_view kIdleCounter = "idle";

class QuietWatch {
public:
    explicit QuietWatch(const cli::Quiet& quiet) : quiet_(quiet) {}

    struct State {
        // The last interval's activity in the level's unit (bytes a second,
        // tenths of a percent); none before the second reading, or for an
        // unknown interval.
        std::optional<std::uint64_t> now;
        std::int64_t quietMs = 0; // how long it has been below the level
        bool met = false;         // below the level for as long as asked
        friend bool operator==(const State&, const State&) = default;
    };

    // Takes the next reading. A reading no later than the one before it
    // is not an interval, and changes nothing.
    State Take(const ActivityReading& reading);
    const State& Last() const { return state_; }

private:
    struct Measure {
        bool known = false;
        bool quiet = false;
        std::uint64_t value = 0;
    };
    Measure Interval(const ActivityReading& before, const ActivityReading& after) const;

    cli::Quiet quiet_;
    std::optional<ActivityReading> last_;
    std::optional<std::uint64_t> quietSinceMs_;
    State state_;
};

// The waiting line's words for the state: "2.4 MiB/s now (below 50 KiB/s
// for 0:5:0)", "12 KiB/s, quiet for 0:2:10 (below ...)", after "Waiting
// for the network to be quiet".
std::string QuietLine(const cli::Quiet& quiet, const QuietWatch::State& state);
// What is said when the wait is over: "The network has been quiet for 0:5:0 (below 50 KiB/s)".
std::string QuietMetLine(const cli::Quiet& quiet);

} // namespace vesperon
