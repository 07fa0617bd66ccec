#pragma once

#include "Object.h"
#include "ModelInterfaces.h"

#include <cstdint>
#include <functional>

// The window's timers keep the component contract the handlers rely on:
// assigning a property the value it already has does nothing; a real change
// ends the running period and, if the timer can still run, starts a new full
// one; when the system has no timer, the assignment raises "Not enough timers
// available" and leaves the timer exactly as it was. The ticks themselves
// come from a timer engine (virtual time in tests, the platform's timers in
// the programs), whose clock goes on while the computer sleeps.
namespace vesperon {

class TTimer : public TObject {
public:
    TTimer(ITimerEngine& engine, bool enabled, Interval interval);
    ~TTimer() override;

    bool Enabled() const noexcept { return enabled_; }
    Interval GetInterval() const noexcept { return interval_; }
    void SetEnabled(bool enabled);
    void SetInterval(Interval interval);
    void SetOnTimer(std::function<void()> handler);
    // Ends the running period and starts a new full one, even though
    // nothing changed; raises as an assignment does when there is no timer.
    void Restart();
    // The milliseconds that have really passed in the running period,
    // sleep included; 0 when the timer does not run.
    std::uint64_t Elapsed() const;

    // A held timer keeps its properties and its phase but asks the engine
    // for nothing, so it costs no wake-up. Released, it ticks again on the
    // phase of the period it last started; a release that gets no timer
    // raises as an assignment does, and the timer stays held.
    void Hold(bool held);
    // How long until the tick that comes next is due, on the engine's
    // clock: the one being delivered now when asked from its handler, or
    // one due but not yet delivered (both negative or 0), or the one after.
    std::int64_t MsToNextTick() const;
    // How late the tick being delivered now came (a catch-up for missed
    // periods counts as on time); 0 outside its handler.
    std::int64_t LatenessMs() const;

private:
    bool CanRun(bool enabled, Interval interval, bool hasHandler) const noexcept;
    void Update(bool enabled, Interval interval, bool hasHandler);
    std::function<void()> Tick();
    // The engine's timer; raises when the system gave none.
    static ITimerEngine::TimerId Started(ITimerEngine::TimerId timer);

    ITimerEngine& engine_;
    bool enabled_;
    Interval interval_;
    bool held_ = false;
    std::uint64_t phaseStartMs_ = 0; // on the engine's clock, when the last full period began
    std::uint64_t nextDueMs_ = 0;    // when the next tick is due, as the engines count it
    bool delivering_ = false;        // a tick's handler is running
    std::uint64_t deliveringDueMs_ = 0;
    std::function<void()> onTimer_;
    ITimerEngine::TimerId running_ = ITimerEngine::kNoTimer;
};

} // namespace vesperon
