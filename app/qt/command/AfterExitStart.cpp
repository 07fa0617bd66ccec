#include "AfterExitStart.h"

#include "Texts.h"
#include "WaitingLine.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vesperon::qt {
namespace {

void Write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::uint64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000U + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000U;
}

std::size_t TerminalColumns() {
    winsize size{};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

std::optional<process::LineTerminal> Terminal() {
    if (isatty(STDERR_FILENO) == 0) return std::nullopt;
    return process::LineTerminal{process::LineTerminal::Clear::EraseCode, TerminalColumns};
}

} // namespace

int WaitThenHandOver(process::NativeWait wait, char* self, int (*answer)(int argc, char* argv[])) {
    std::vector<std::string> words = cli::ArgumentsOf(wait.arm);
    const std::string then = std::string(ActionName(wait.arm.action)) + " in " + words.back();
    process::WaitingLine line(Write, MonotonicMs, Terminal());
    const process::Waited waited = process::WaitUntilMet(*wait.condition, wait.arm, then, line);
    // The interruptions the wait held back are let through from here on.
    wait = {};
    if (waited.kind != process::Waited::Kind::Ended) Write(waited.reason + "\n");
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
