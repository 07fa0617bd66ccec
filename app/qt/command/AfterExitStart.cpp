#include "AfterExitStart.h"

#include "ExitWait.h"
#include "Texts.h"

#include <signal.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vesperon::qt {

int WaitThenHandOver(const cli::AfterExit& command, char* self, int (*answer)(int argc, char* argv[])) {
    std::vector<std::string> words = cli::ArgumentsOf(command.arm);
    const std::string then = std::string(ActionName(command.arm.action)) + " in " + words.back();
    const auto say = [](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(stderr);
    };
    const process::Waited waited = process::WaitForExit(command, then, *process::NativeProcessTable(), say);
    if (waited.kind != process::Waited::Kind::Ended) say(waited.reason);
    if (waited.kind == process::Waited::Kind::Refused) return cli::kExitRefused.value;
    if (waited.kind == process::Waited::Kind::Interrupted) {
        signal(waited.signal, SIG_DFL);
        raise(waited.signal);
        return 128 + waited.signal;
    }
    std::vector<char*> argv{self};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return answer(static_cast<int>(argv.size() - 1), argv.data());
}

} // namespace vesperon::qt
