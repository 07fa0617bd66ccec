#include "QtTimerEngine.h"

#include "TimerPeriod.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace vesperon::qt {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

nanoseconds ClockNow() {
    timespec now{};
    clock_gettime(QtTimerEngine::kClock, &now);
    return seconds(now.tv_sec) + nanoseconds(now.tv_nsec);
}

} // namespace

QtTimerEngine::QtTimerEngine(milliseconds longestSegment) : longestSegment_(longestSegment) {}

QtTimerEngine::~QtTimerEngine() {
    for (auto& [id, running] : timers_) Release(running);
}

ITimerEngine::TimerId QtTimerEngine::StartTimer(Interval period, Interval firstIn, std::function<void()> onTick) {
    const int descriptor = timerfd_create(kClock, TFD_NONBLOCK | TFD_CLOEXEC);
    if (descriptor < 0) return kNoTimer;
    const nanoseconds now = ClockNow();
    Running running{milliseconds(period), now - milliseconds(period - firstIn), descriptor, nullptr, std::move(onTick)};
    if (!Schedule(running, now)) {
        close(descriptor);
        return kNoTimer;
    }
    const TimerId id = nextId_++;
    running.notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(running.notifier, &QSocketNotifier::activated, this, [this, id] { Expired(id); });
    timers_.emplace(id, std::move(running));
    return id;
}

void QtTimerEngine::Stop(TimerId timer) {
    const auto found = timers_.find(timer);
    if (found == timers_.end()) return;
    Release(found->second);
    timers_.erase(found);
}

std::uint64_t QtTimerEngine::Elapsed(TimerId timer) const {
    const auto found = timers_.find(timer);
    if (found == timers_.end()) return 0;
    const nanoseconds passed = std::max(ClockNow() - found->second.start, nanoseconds(0));
    return static_cast<std::uint64_t>(std::chrono::duration_cast<milliseconds>(passed).count());
}

std::uint64_t QtTimerEngine::ClockMs() const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<milliseconds>(ClockNow()).count());
}

int QtTimerEngine::DescriptorOf(TimerId timer) const {
    const auto found = timers_.find(timer);
    return found == timers_.end() ? -1 : found->second.descriptor;
}

void QtTimerEngine::Release(Running& running) {
    // Stop may come from inside the notifier's own signal: it goes later.
    running.notifier->setEnabled(false);
    running.notifier->deleteLater();
    close(running.descriptor);
}

bool QtTimerEngine::Schedule(const Running& running, nanoseconds now) const {
    // Relative waits: they run on the boot-time clock all the same, and
    // they also fire when only the wall clock is faked for a test.
    const nanoseconds left = std::max(running.start + running.period - now, nanoseconds(1));
    const nanoseconds segment = std::min<nanoseconds>(left, longestSegment_);
    itimerspec wait{};
    wait.it_value.tv_sec = static_cast<time_t>(std::chrono::duration_cast<seconds>(segment).count());
    wait.it_value.tv_nsec = static_cast<long>((segment % seconds(1)).count());
    return timerfd_settime(running.descriptor, 0, &wait, nullptr) == 0;
}

void QtTimerEngine::Expired(TimerId id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    Running& running = found->second;
    std::uint64_t expirations = 0;
    if (read(running.descriptor, &expirations, sizeof expirations) != sizeof expirations) return;

    const nanoseconds now = ClockNow();
    const PeriodCheck checked = CheckPeriod(running.start, running.period, now);
    running.start = checked.start;
    if (!Schedule(running, now)) {
        // No timer for the next segment: the timer ends here.
        Release(running);
        timers_.erase(found);
        return;
    }
    if (!checked.due) return;

    // The handler may stop this very timer, or open a modal box whose loop
    // runs further ticks: it runs from a copy, with the next period already
    // under way.
    const std::function<void()> onTick = running.onTick;
    if (onTick) onTick();
}

} // namespace vesperon::qt
