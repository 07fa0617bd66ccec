#pragma once

#include "CommandLine.h"

#include <optional>
#include <string>
#include <string_view>

// A command that waits before it arms (--after-exit, --after-quiet): what
// is waited for is a condition (ExitWait.h, QuietWait.h); the waiting, the
// line that says how it goes (WaitingLine.h) and what comes of it are
// written here, once. Nothing is armed while it waits: the arming is handed
// over by the caller only when the wait says Met.
namespace vesperon::process {

struct Waited {
    enum class Kind {
        Ended,       // arm now
        Refused,     // nothing waited for, nothing armed: the reason is said
        Interrupted, // stopped by the user: nothing armed
    };
    Kind kind = Kind::Ended;
    std::string reason;
    int signal = 0; // for Interrupted
    friend bool operator==(const Waited&, const Waited&) = default;
};

// One step of a condition's wait.
struct Step {
    enum class Kind {
        Changed,     // something new to say: its Line() says it
        Met,         // the wait is over
        Interrupted, // the user stopped it (Ctrl-C, the terminal or the session ending)
        Failed,      // the system cannot wait: `reason` says why
    };
    Kind kind = Kind::Met;
    int signal = 0;
    std::string reason;
};

class IWaitCondition {
public:
    virtual ~IWaitCondition() = default;
    // What can be known before anything is waited for: the reason nothing
    // will be (the process is not there, the counters cannot be read), or none.
    virtual std::optional<std::string> Refusal() = 0;
    // What the waiting line says now, without what comes after ("Waiting
    // for 4242 (blender) to end").
    virtual std::string Line() const = 0;
    // Sleeps until there is something new to say, or the wait is over.
    virtual Step Next() = 0;
    // What is said once it is met, if anything (an ended process says
    // nothing more: the arming's answer follows at once).
    virtual std::string MetLine() const = 0;
};

// Where the waiting line goes (WaitingLine.h): shown, redrawn, ended.
class ILineOut {
public:
    virtual ~ILineOut() = default;
    virtual void Show(std::string_view line) = 0;
    // The wait is over: the last line stays, and `last` (if any) follows.
    virtual void End(std::string_view last) = 0;
};

inline constexpr std::string_view kStoppedWaiting = "Stopped waiting: nothing is armed";

// Checks what can be checked before the wait (the delay is one the window
// takes, then the condition's own refusal), shows the line ("...; then
// Shutdown in 0:1:0": `then` names the arming), and waits. A refusal and
// an interruption are not shown on `out`: the caller reports them as any
// other answer.
Waited WaitUntilMet(IWaitCondition& condition, const cli::Arm& arm, std::string_view then, ILineOut& out);

} // namespace vesperon::process
