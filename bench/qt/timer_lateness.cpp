// Arms the program's Qt timer engine for 1 s and for 10 s, several times
// each (the two series run side by side, as the window's two timers do),
// and prints how late each tick came against the monotonic clock.
#include "Lateness.h"
#include "QtTimerEngine.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using vesperon::bench::Series;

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
    std::vector<Series> series = vesperon::bench::StandardSeries();
    int running = static_cast<int>(series.size());
    for (Series& s : series) Arm(engine, s, running);
    QCoreApplication::exec();

    return vesperon::bench::ReportLateness(series);
}
