#pragma once

#include "LocalTime.h"
#include "TimeArithmetic.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vesperon {

// What the window needs from outside: each front end (and the tests)
// supplies one of each.

class IClock {
public:
    virtual ~IClock() = default;
    // The current local date and time, to the millisecond.
    virtual Moment LocalNow() = 0;
    // The wall clock now, as an instant.
    virtual Instant UtcNow() = 0;
    // The instant a local date and time names, by the system's own zone
    // rules (dynamic rules and past changes included).
    virtual LocalInstant InstantOf(Moment local) = 0;
    // The local date and time the wall clock shows at an instant, by the
    // same rules.
    virtual Moment LocalOf(Instant instant) = 0;
    // The local time of day of an instant, in the user's own short time
    // format (hours and minutes).
    virtual std::string ShortTimeText(Instant instant) = 0;
};

class ITimerEngine {
public:
    using TimerId = std::uint64_t;
    static constexpr TimerId kNoTimer = 0;

    virtual ~ITimerEngine() = default;
    // Starts a periodic timer that calls onTick every period ms (the full
    // 32-bit range, chained where the platform timer is shorter), measured
    // on a clock that counts the time the computer sleeps: a period that
    // ends during sleep ticks on waking. Returns kNoTimer when the system
    // has no timer to give; nothing changes then.
    TimerId Start(Interval period, std::function<void()> onTick) {
        return StartTimer(period, period, std::move(onTick));
    }
    // The same, with the first tick firstIn ms from now (at most a period)
    // and each next one a period after the one before: how a timer that was
    // stopped picks up the phase it kept. Its running period counts as begun
    // period - firstIn ms ago.
    TimerId StartInPhase(Interval period, Interval firstIn, std::function<void()> onTick) {
        return StartTimer(period, firstIn < period ? firstIn : period, std::move(onTick));
    }
    virtual void Stop(TimerId timer) = 0;
    // The milliseconds that have passed in the timer's running period, on
    // a clock that goes on while the computer sleeps.
    virtual std::uint64_t Elapsed(TimerId timer) const = 0;
    // The engine's clock now, in milliseconds from an origin of its own:
    // the clock its periods are measured on, which goes on in sleep.
    virtual std::uint64_t ClockMs() const = 0;

protected:
    virtual TimerId StartTimer(Interval period, Interval firstIn, std::function<void()> onTick) = 0;
};

// A notice before the action, given from the tray icon. It offers the
// last countdown's two answers where the system can show them: the
// front end reports one chosen as a click on that button.
struct Notice {
    std::string text;
    bool critical = false; // the last notice: it stays until answered
};

class INotices {
public:
    virtual ~INotices() = default;
    // Shows a notice; one shown before is replaced by it.
    virtual void ShowNotice(const Notice& notice) = 0;
    // The action a notice announced was cancelled or moved: the notice
    // shown, if any, is taken back where the system allows it.
    virtual void WithdrawNotice() = 0;
};

// Keeps the computer from falling asleep on its own while the action is
// armed, so the moment is not slept through. Only the system's idle sleep
// is held off: a sleep the user asks for (the lid, the power button, the
// menu) still happens, and the display may still turn off.
class IKeepAwake {
public:
    virtual ~IKeepAwake() = default;
    // reason says what is coming ("Shutdown at 23:00"), for the system's
    // list of what holds it awake.
    virtual void HoldOffIdleSleep(std::string_view reason) = 0;
    // While held, what is coming has changed: the hold goes on under the
    // new reason. A system that names its holds takes the new one before it
    // lets go of the old; by default the hold is let go and taken again.
    virtual void RenewHold(std::string_view reason) {
        AllowIdleSleep();
        HoldOffIdleSleep(reason);
    }
    virtual void AllowIdleSleep() = 0;
    // Wakes the computer from sleep at this instant, where the system lets
    // a program do so (Windows' wake timers), so that a computer put to
    // sleep while armed still acts as the user chose. Each call replaces
    // the wake asked before; none (std::nullopt) takes it back. A system
    // that gives a user's program no such wake ignores it.
    virtual void WakeAt(std::optional<Instant> when) { static_cast<void>(when); }
};

// The modal message dialog: the text, no icon, one OK, centred on screen.
// Timer events go on while it is open.
class IMessageDialog {
public:
    virtual ~IMessageDialog() = default;
    virtual void ShowMessage(std::string_view text) = 0;
};

// The application's error report: a modal box with the error icon and one
// OK. The text it is given is already in its final form.
class IErrorReport {
public:
    virtual ~IErrorReport() = default;
    virtual void ShowError(std::string_view text) = 0;
};

// The real main window as the handlers see it.
class IWindowHost {
public:
    virtual ~IWindowHost() = default;
    virtual bool IsShown() const = 0;
    virtual void Show() = 0;  // also brings it to the front
    virtual void Hide() = 0;
    virtual void Close() = 0; // ends the program's message loop
};

// The two requests the window can make of the system, in the bits
// ExitWindowsEx names them by. They stay the window's output because that
// request is what the program has always made; each binding maps the two
// to its own system's request in one table (power/).
struct ExitFlags {
    std::uint32_t value;
    friend bool operator==(ExitFlags, ExitFlags) = default;
};
inline constexpr std::uint32_t kExitReboot = 0x02;
inline constexpr std::uint32_t kExitForce = 0x04;
inline constexpr std::uint32_t kExitPowerOff = 0x08;
inline constexpr ExitFlags kShutdownFlags{kExitPowerOff | kExitForce}; // 0x0C
inline constexpr ExitFlags kRestartFlags{kExitReboot | kExitForce};    // 0x06

struct ExitOutcome {
    bool accepted = false;
    std::string reason; // the system's words when it refused
};

// What the system says, before the moment, of a request it will be asked.
enum class ExitPermission {
    Allowed,       // it will be carried out (or the system cannot tell)
    AsksPassword,  // someone must give a password at the moment
    Refused,       // it will be refused whatever happens
};

struct ExitAllowance {
    ExitPermission permission = ExitPermission::Allowed;
    std::string reason; // why, when refused
};

// Whether the request may wait for someone to give a password.
enum class Authorization {
    AsAllowed,   // answered at once: allowed or refused
    MayAskUser,  // the desktop's authentication agent may ask first
};

class ISystemExit {
public:
    virtual ~ISystemExit() = default;
    // Asked when the user arms: what the system will answer the request at
    // the moment. It answers within a short bound; a system that does not
    // answer in time counts as allowing it.
    virtual ExitAllowance Permission(ExitFlags flags) = 0;
    virtual ExitOutcome RequestSystemExit(ExitFlags flags, Authorization authorization) = 0;
};

} // namespace vesperon
