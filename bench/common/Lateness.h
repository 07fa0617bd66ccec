#pragma once

// What the timer benchmarks of both front ends share: the series of ticks
// they arm, and the report of how late each came.
#include "TimeArithmetic.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vesperon::bench {

struct Series {
    Interval periodMs;
    int remaining;
    std::vector<double> lateMs;
};

// 1 s ten times and 10 s three times, side by side, as the window's two
// timers run.
inline std::vector<Series> StandardSeries() {
    return {{1'000, 10, {}}, {10'000, 3, {}}};
}

// Prints each series and whether the target (never early, at most 5 ms
// late) was met; returns the exit status.
inline int ReportLateness(const std::vector<Series>& series) {
    bool ok = true;
    for (const Series& s : series) {
        std::printf("%5u ms:", s.periodMs);
        for (double late : s.lateMs) std::printf(" %+.3f", late);
        const double earliest = *std::min_element(s.lateMs.begin(), s.lateMs.end());
        const double latest = *std::max_element(s.lateMs.begin(), s.lateMs.end());
        std::printf("   (ms late; earliest %+.3f, latest %+.3f)\n", earliest, latest);
        ok = ok && earliest >= 0.0 && latest <= 5.0;
    }
    std::printf("timer target (never early, at most 5 ms late): %s\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}

} // namespace vesperon::bench
