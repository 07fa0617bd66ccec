#include "Timer.h"

#include "Error.h"
#include "Texts.h"

#include <string>
#include <utility>

namespace vesperon {

TTimer::TTimer(ITimerEngine& engine, bool enabled, Interval interval)
    : engine_(engine), enabled_(enabled), interval_(interval) {}

TTimer::~TTimer() {
    if (running_ != ITimerEngine::kNoTimer) engine_.Stop(running_);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    Update(enabled, interval_, static_cast<bool>(onTimer_));
    enabled_ = enabled;
}

void TTimer::SetInterval(Interval interval) {
    if (interval_ == interval) return;
    Update(enabled_, interval, static_cast<bool>(onTimer_));
    interval_ = interval;
}

void TTimer::Restart() {
    if (enabled_) Update(enabled_, interval_, static_cast<bool>(onTimer_));
}

std::uint64_t TTimer::Elapsed() const {
    return running_ == ITimerEngine::kNoTimer ? 0 : engine_.Elapsed(running_);
}

void TTimer::SetOnTimer(std::function<void()> handler) {
    Update(enabled_, interval_, static_cast<bool>(handler));
    onTimer_ = std::move(handler);
}

void TTimer::Hold(bool held) {
    if (held == held_) return;
    if (held) {
        if (running_ != ITimerEngine::kNoTimer) engine_.Stop(running_);
        running_ = ITimerEngine::kNoTimer;
        held_ = true;
        return;
    }
    if (CanRun(enabled_, interval_, static_cast<bool>(onTimer_))) {
        // The next tick is where the kept phase puts it, never now: the
        // tick due now has come already.
        const std::uint64_t now = engine_.ClockMs();
        const auto firstIn = static_cast<Interval>(interval_ - (now - phaseStartMs_) % interval_);
        running_ = Started(engine_.StartInPhase(interval_, firstIn, Tick()));
        nextDueMs_ = now + firstIn;
    }
    held_ = false;
}

bool TTimer::CanRun(bool enabled, Interval interval, bool hasHandler) const noexcept {
    return enabled && interval != 0 && hasHandler;
}

std::int64_t TTimer::MsToNextTick() const {
    const std::uint64_t now = engine_.ClockMs();
    if (held_ && interval_ != 0) return static_cast<std::int64_t>(interval_ - (now - phaseStartMs_) % interval_);
    return static_cast<std::int64_t>(delivering_ ? deliveringDueMs_ : nextDueMs_) - static_cast<std::int64_t>(now);
}

std::int64_t TTimer::LatenessMs() const {
    return delivering_ ? static_cast<std::int64_t>(engine_.ClockMs() - deliveringDueMs_) : 0;
}

std::function<void()> TTimer::Tick() {
    return [this] {
        // The next period follows on from this one's due time; when whole
        // periods were missed, from now, as the engines do. A tick more than
        // half a period late stands for the missed ones, due now.
        const std::uint64_t now = engine_.ClockMs();
        const std::uint64_t due = nextDueMs_ <= now && now - nextDueMs_ < interval_ / 2 ? nextDueMs_ : now;
        nextDueMs_ = nextDueMs_ + interval_ <= now ? now + interval_ : nextDueMs_ + interval_;
        const bool outer = !delivering_; // a modal box in the handler may run further ticks
        const std::uint64_t outerDue = deliveringDueMs_;
        delivering_ = true;
        deliveringDueMs_ = due;
        if (onTimer_) onTimer_();
        delivering_ = !outer;
        deliveringDueMs_ = outerDue;
    };
}

ITimerEngine::TimerId TTimer::Started(ITimerEngine::TimerId timer) {
    if (timer == ITimerEngine::kNoTimer) throw Error(std::string(kNotEnoughTimers), "EOutOfResources");
    return timer;
}

// Ends the running period and starts a new full one if the timer can run.
// The new timer is obtained before the old one is stopped, so a refusal
// leaves everything as it was.
void TTimer::Update(bool enabled, Interval interval, bool hasHandler) {
    const bool runs = CanRun(enabled, interval, hasHandler);
    ITimerEngine::TimerId next = ITimerEngine::kNoTimer;
    if (runs && !held_) next = Started(engine_.Start(interval, Tick()));
    if (running_ != ITimerEngine::kNoTimer) engine_.Stop(running_);
    running_ = next;
    if (runs) {
        phaseStartMs_ = engine_.ClockMs();
        nextDueMs_ = phaseStartMs_ + interval;
    }
}

} // namespace vesperon
