#pragma once

#include "CommandLine.h"
#include "ProcessTable.h"

#include <functional>
#include <string>
#include <string_view>

// "--after-exit": the command waits, in the caller's terminal, until the
// process has ended, or until no process of the user's with that name is
// left, and only then hands its arming over; nothing is armed meanwhile.
// A process of that name that starts while others are waited for is
// waited for too: each time one ends the list is read again, and the wait
// is over once it finds none.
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

// The wait a command line asks for, if it asks for one.
const cli::AfterExit* AfterExitOf(const cli::CommandLine& line);

// Checks what can be checked before the wait (the process is there and is
// the user's; the delay is one the window takes), says on `say` what it
// waits for, and waits. A refusal and an interruption are not said on
// `say`: the caller reports them as any other answer. `then` is the
// arming as the waiting line names it ("Shutdown in 0:1:0").
Waited WaitForExit(const cli::AfterExit& command, std::string_view then, IProcessTable& table,
                   const std::function<void(std::string_view)>& say);

} // namespace vesperon::process
