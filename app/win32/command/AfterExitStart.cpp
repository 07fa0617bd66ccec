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

int WaitThenHandOver(const cli::AfterExit& command,
                     const std::function<int(std::span<const std::string> arguments)>& handOver) {
    const std::vector<std::string> words = cli::ArgumentsOf(command.arm);
    const std::string then = std::string(ActionName(command.arm.action)) + " in " + words.back();
    const auto say = [](std::string_view line) { PrintAnswer({cli::kExitDone, {}, std::string(line)}); };
    const process::Waited waited = process::WaitForExit(command, then, *process::NativeProcessTable(), say);
    if (waited.kind != process::Waited::Kind::Ended) say(waited.reason);
    if (waited.kind == process::Waited::Kind::Refused) return cli::kExitRefused.value;
    if (waited.kind == process::Waited::Kind::Interrupted) return static_cast<int>(kStoppedByTheUser);
    return handOver(words);
}

} // namespace vesperon::win32
