#pragma once

#include "ActivityCounters.h"
#include "CommandLine.h"
#include "QuietWatch.h"
#include "Waiting.h"

#include <chrono>

// "--after-quiet": the command waits until the network or the processors
// have stayed below the level for as long as asked, reading the counters
// once a sample period and sleeping in between (a wake-up every two
// seconds, a file or a system call read each time), then hands its arming
// over; nothing is armed meanwhile. The waiting itself is Waiting.h's.
namespace vesperon::process {

inline constexpr std::chrono::milliseconds kQuietSamplePeriod{2000};

class QuietCondition final : public IWaitCondition {
public:
    QuietCondition(const cli::Quiet& quiet, IActivityCounters& counters,
                   std::chrono::milliseconds period = kQuietSamplePeriod)
        : quiet_(quiet), counters_(counters), period_(period), watch_(quiet) {}

    // Takes the first reading: counters the system cannot give refuse the wait.
    std::optional<std::string> Refusal() override;
    std::string Line() const override { return QuietLine(quiet_, watch_.Last()); }
    Step Next() override;
    std::string MetLine() const override { return QuietMetLine(quiet_); }

private:
    cli::Quiet quiet_;
    IActivityCounters& counters_;
    std::chrono::milliseconds period_;
    QuietWatch watch_;
};

const cli::AfterQuiet* AfterQuietOf(const cli::CommandLine& line);

} // namespace vesperon::process
