#include "AfterExitStart.h"

#include "ConsoleOutput.h"
#include "Texts.h"
#include "WaitingLine.h"
#include "Win32Text.h"

#include <windows.h>

#include <string_view>
#include <vector>

namespace vesperon::win32 {
namespace {

// What a console program ends with when Ctrl-C stops it (STATUS_CONTROL_C_EXIT).
constexpr unsigned kStoppedByTheUser = 0xC000013AU;

HANDLE ErrorConsole() {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return error != nullptr && error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode) ? error : nullptr;
}

std::size_t ConsoleColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(ErrorConsole(), &info)) return 0;
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

// Each whole line as any answer is printed (a file, a pipe, the caller's console).
void WriteLines(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        PrintAnswer({cli::kExitDone, {}, std::string(text.substr(0, end))});
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

// A console is written as it is, carriage returns included.
void WriteToConsole(std::string_view text) {
    const std::wstring wide = Widen(text);
    DWORD written = 0;
    WriteConsoleW(ErrorConsole(), wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

std::uint64_t NowMs() {
    return GetTickCount64();
}

} // namespace

int WaitThenHandOver(process::NativeWait wait,
                     const std::function<int(std::span<const std::string> arguments)>& handOver) {
    const std::vector<std::string> words = cli::ArgumentsOf(wait.arm);
    const std::string then = std::string(ActionName(wait.arm.action)) + " in " + words.back();
    const bool console = ErrorConsole() != nullptr;
    // Spaces clear the old line on every console, with terminal sequences or without.
    std::optional<process::LineTerminal> terminal;
    if (console) terminal = process::LineTerminal{process::LineTerminal::Clear::Spaces, ConsoleColumns};
    process::WaitingLine line(console ? WriteToConsole : WriteLines, NowMs, terminal);
    const process::Waited waited = process::WaitUntilMet(*wait.condition, wait.arm, then, line);
    wait = {};
    if (waited.kind != process::Waited::Kind::Ended) PrintAnswer({cli::kExitDone, {}, waited.reason});
    if (waited.kind == process::Waited::Kind::Refused) return cli::kExitRefused.value;
    if (waited.kind == process::Waited::Kind::Interrupted) return static_cast<int>(kStoppedByTheUser);
    return handOver(words);
}

} // namespace vesperon::win32
