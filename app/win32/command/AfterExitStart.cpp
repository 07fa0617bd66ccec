#include "AfterExitStart.h"

#include "ConsoleOutput.h"
#include "ExitWait.h"
#include "Texts.h"

#include <string_view>
#include <vector>

namespace vesperon::win32 {
namespace {

// What a console program ends with when Ctrl-C stops it (STATUS_CONTROL_C_EXIT).
constexpr unsigned kStoppedByTheUser = 0xC000013AU;

} // namespace

int WaitThenHandOver(const cli::AfterExit& command, const HandOver& handOver) {
    SystemAnswerOutlets outlets;
    return WaitThenHandOver(command, handOver, *process::NativeProcessTable(), outlets);
}

int WaitThenHandOver(const cli::AfterExit& command, const HandOver& handOver, process::IProcessTable& table,
                     IAnswerOutlets& outlets) {
    const std::vector<std::string> words = cli::ArgumentsOf(command.arm);
    const std::string then = std::string(ActionName(command.arm.action)) + " in " + words.back();
    // What it waits for is said where a console is; nobody else could read it.
    const auto say = [&outlets](std::string_view line) {
        PrintAnswer({cli::kExitDone, {}, std::string(line)}, outlets);
    };
    const process::Waited waited = process::WaitForExit(command, then, table, say);
    if (waited.kind == process::Waited::Kind::Refused) {
        PrintAnswer({cli::kExitRefused, {}, waited.reason}, outlets);
        return cli::kExitRefused.value;
    }
    if (waited.kind == process::Waited::Kind::Interrupted) {
        say(waited.reason); // by the user, at the console
        return static_cast<int>(kStoppedByTheUser);
    }
    return handOver(words);
}

} // namespace vesperon::win32
