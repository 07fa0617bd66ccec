#pragma once

#include "Timer.h"

#include <cstdint>

// Timer1's running period, read as the window shows it. The time left is
// measured on the period (interval less what has really passed, sleep
// included), never counted from ticks, so a missed tick, a stall or sleep
// cannot make it run behind. The display timer runs only while a period
// does: idle, the program needs no wake-up at all, and the display keeps
// the phase it has had since start-up. The whole seconds passed are read at
// the moment each display was due, not when it came: the platforms' timers
// deliver ticks late by up to tens of milliseconds, and a tick that lands
// just past a whole second must not skip one, nor its neighbour repeat it.
namespace vesperon {

class RunningPeriod {
public:
    // A delay activated again unchanged keeps its period; a chosen date
    // and time was measured from now, so it always starts a new one.
    enum class Kind { KeepWhenUnchanged, AlwaysNew };

    RunningPeriod(TTimer& action, TTimer& display) : action_(action), display_(display) {}

    // Arms the action timer for interval; true when a new period started.
    // A refusal (no timer to be had) leaves both timers as they were.
    bool Arm(Interval interval, Kind kind);
    // Nothing is armed any more: the action timer stops, and the display
    // with it, so nothing can fire after this.
    void End();

    bool Running() const noexcept { return action_.Enabled(); }
    // The exact milliseconds left in the period.
    std::int64_t MsLeft() const;
    std::int64_t WholeSecondsPassed() const;
    // The time left the window shows: the interval less the whole seconds
    // passed.
    std::int64_t MsShown() const;

private:
    TTimer& action_;
    TTimer& display_;
    // Where the period's first display is due, when that is at or before
    // its start (due but not yet delivered, or being delivered); else 0.
    std::int64_t firstDisplayBeforeStartMs_ = 0;
};

} // namespace vesperon
