// Arms the program's Qt timer engine for 1 s and for 10 s, several times
// each (the two series run side by side, as the window's two timers do),
// and prints how late each tick came against the monotonic clock.
#include "QtTimerEngine.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Series {
    vesperon::Interval periodMs;
    int remaining;
    std::vector<double> lateMs;
};

void Arm(vesperon::qt::QtTimerEngine& engine, Series& series, int& running) {
    const Clock::time_point armed = Clock::now();
    auto id = std::make_shared<vesperon::ITimerEngine::TimerId>();
    *id = engine.Start(series.periodMs, [&engine, &series, &running, armed, id] {
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - armed).count();
        series.lateMs.push_back(elapsed - series.periodMs);
        engine.Stop(*id);
        if (--series.remaining > 0) {
            Arm(engine, series, running);
        } else if (--running == 0) {
            QCoreApplication::quit();
        }
    });
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    vesperon::qt::QtTimerEngine engine;
    std::vector<Series> series{{1'000, 10, {}}, {10'000, 3, {}}};
    int running = static_cast<int>(series.size());
    for (Series& s : series) Arm(engine, s, running);
    QCoreApplication::exec();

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
