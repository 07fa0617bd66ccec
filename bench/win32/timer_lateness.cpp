// Arms the program's Windows timer engine for 1 s and for 10 s, several
// times each (the two series run side by side, as the window's two timers
// do), and prints how late each tick came against the performance counter.
#include "Lateness.h"
#include "Win32TimerEngine.h"

#include <windows.h>

#include <memory>
#include <vector>

namespace {

double NowMs() {
    LARGE_INTEGER counter{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

using vesperon::bench::Series;

void Arm(vesperon::win32::Win32TimerEngine& engine, Series& series, int& running) {
    const double armed = NowMs();
    auto id = std::make_shared<vesperon::ITimerEngine::TimerId>();
    *id = engine.Start(series.periodMs, [&engine, &series, &running, armed, id] {
        series.lateMs.push_back(NowMs() - armed - series.periodMs);
        engine.Stop(*id);
        if (--series.remaining > 0) {
            Arm(engine, series, running);
        } else if (--running == 0) {
            PostQuitMessage(0);
        }
    });
}

} // namespace

int wmain() {
    vesperon::win32::Win32TimerEngine engine(GetModuleHandleW(nullptr));
    std::vector<Series> series = vesperon::bench::StandardSeries();
    int running = static_cast<int>(series.size());
    for (Series& s : series) Arm(engine, s, running);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);

    return vesperon::bench::ReportLateness(series);
}
