#include "QtTimerEngine.h"

#include <QTimerEvent>

#include <algorithm>

namespace vesperon::qt {

using std::chrono::ceil;
using std::chrono::milliseconds;

QtTimerEngine::QtTimerEngine(milliseconds longestSegment) : longestSegment_(longestSegment) {}

QtTimerEngine::~QtTimerEngine() {
    for (const auto& [qtTimer, id] : byQtTimer_) killTimer(qtTimer);
}

ITimerEngine::TimerId QtTimerEngine::Start(Interval period, std::function<void()> onTick) {
    const Clock::time_point now = Clock::now();
    Running running{milliseconds(period), now + milliseconds(period), 0, std::move(onTick)};
    if (!Schedule(running, now)) return kNoTimer;
    const TimerId id = nextId_++;
    byQtTimer_.emplace(running.qtTimer, id);
    timers_.emplace(id, std::move(running));
    return id;
}

void QtTimerEngine::Stop(TimerId timer) {
    const auto it = timers_.find(timer);
    if (it == timers_.end()) return;
    killTimer(it->second.qtTimer);
    byQtTimer_.erase(it->second.qtTimer);
    timers_.erase(it);
}

bool QtTimerEngine::Schedule(Running& running, Clock::time_point now) {
    // Rounded up: Qt's timers count whole milliseconds, and a tick must not
    // come before its time.
    const milliseconds left = std::max(milliseconds(0), ceil<milliseconds>(running.due - now));
    // The kernel lets a long wait end late by 0.1 % of its length (up to
    // 100 ms): a 10 s wait ends 10 ms late. So a long wait stops short of
    // the due time, and a final short one, whose slack is a fraction of a
    // millisecond, reaches it.
    const milliseconds approach = left > 2 * kFinalStretch ? left - kFinalStretch : left;
    const milliseconds segment = std::min(approach, longestSegment_);
    running.qtTimer = startTimer(segment, Qt::PreciseTimer);
    return running.qtTimer != 0;
}

void QtTimerEngine::timerEvent(QTimerEvent* event) {
    const auto found = byQtTimer_.find(event->timerId());
    if (found == byQtTimer_.end()) return;
    const TimerId id = found->second;
    Running& running = timers_.at(id);
    killTimer(running.qtTimer);
    byQtTimer_.erase(found);

    const Clock::time_point now = Clock::now();
    const bool due = now >= running.due;
    if (due) {
        // The next period follows on from this one's due time; periods
        // missed under load are dropped and one tick stands for them all.
        running.due += running.period;
        if (running.due <= now) running.due = now + running.period;
    }
    if (!Schedule(running, now)) {
        // No timer for the next segment: the timer ends here.
        timers_.erase(id);
        return;
    }
    byQtTimer_.emplace(running.qtTimer, id);
    if (!due) return;

    // The handler may stop this very timer, or open a modal box whose loop
    // runs further ticks: it runs from a copy, with the next period already
    // under way.
    const std::function<void()> onTick = running.onTick;
    if (onTick) onTick();
}

} // namespace vesperon::qt
