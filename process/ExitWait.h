#pragma once

#include "CommandLine.h"
#include "ProcessTable.h"
#include "Waiting.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// "--after-exit": the command waits, in the caller's terminal, until the
// process has ended, or until no process of the user's with that name is
// left, and only then hands its arming over; nothing is armed meanwhile.
// A process of that name that starts while others are waited for is
// waited for too: each time one ends the list is read again, and the wait
// is over once it finds none. The waiting itself is Waiting.h's; this is
// what it waits for.
namespace vesperon::process {

class ExitCondition final : public IWaitCondition {
public:
    ExitCondition(cli::ExitTarget target, IProcessTable& table) : target_(std::move(target)), table_(table) {}

    std::optional<std::string> Refusal() override;
    std::string Line() const override;
    Step Next() override;
    std::string MetLine() const override { return {}; }

private:
    std::optional<std::string> RefusalOfId(std::uint32_t id);
    std::optional<std::string> RefusalOfName(const std::string& name);

    cli::ExitTarget target_;
    IProcessTable& table_;
    std::vector<ProcessEntry> waited_; // the user's processes waited for now
    std::string named_;                // the ID's words in the line: "4242 (blender)"
};

// The wait a command line asks for, if it asks for one.
const cli::AfterExit* AfterExitOf(const cli::CommandLine& line);

// The whole wait over a table: `say` is given the waiting line once, as it
// is first shown (Waiting.h says the rest). `then` is the arming as the
// waiting line names it ("Shutdown in 0:1:0").
Waited WaitForExit(const cli::AfterExit& command, std::string_view then, IProcessTable& table,
                   const std::function<void(std::string_view)>& say);

} // namespace vesperon::process
