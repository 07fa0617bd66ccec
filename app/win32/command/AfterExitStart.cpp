#include "AfterExitStart.h"

#include "ExitWait.h"
#include "Texts.h"
#include "WaitingLine.h"
#include "Win32Text.h"

#include <windows.h>

#include <optional>
#include <string_view>
#include <vector>

namespace vesperon::win32 {
namespace {

// What a console program ends with when Ctrl-C stops it (STATUS_CONTROL_C_EXIT).
constexpr unsigned kStoppedByTheUser = 0xC000013AU;

// Standard error when it is a console, where the line is drawn again in place.
HANDLE ConsoleOf(IAnswerOutlets& outlets) {
    HANDLE error = outlets.StandardHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return error != nullptr && error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode) ? error : nullptr;
}

// The exit code when nothing is handed over, or none to hand the arming over.
std::optional<int> Wait(process::IWaitCondition& condition, const cli::Arm& arm, IAnswerOutlets& outlets) {
    const std::vector<std::string> words = cli::ArgumentsOf(arm);
    const std::string then = std::string(ActionName(arm.action)) + " in " + words.back();
    HANDLE console = ConsoleOf(outlets);
    // What it waits for is said where a console is; nobody else could read it.
    const auto writeLines = [&outlets](std::string_view text) {
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            PrintAnswer({cli::kExitDone, {}, std::string(text.substr(0, end))}, outlets);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        }
    };
    // A console is written as it is, carriage returns included.
    const auto writeConsole = [console](std::string_view text) {
        const std::wstring wide = Widen(text);
        DWORD written = 0;
        WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    };
    const auto columns = [console]() -> std::size_t {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(console, &info)) return 0;
        return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    };
    // Spaces clear the old line on every console, with terminal sequences or without.
    std::optional<process::LineTerminal> terminal;
    if (console != nullptr) terminal = process::LineTerminal{process::LineTerminal::Clear::Spaces, columns};
    std::function<void(std::string_view)> write = writeLines;
    if (console != nullptr) write = writeConsole;
    process::WaitingLine line(write, [] { return static_cast<std::uint64_t>(GetTickCount64()); }, terminal);
    const process::Waited waited = process::WaitUntilMet(condition, arm, then, line);
    if (waited.kind == process::Waited::Kind::Refused) {
        PrintAnswer({cli::kExitRefused, {}, waited.reason}, outlets);
        return cli::kExitRefused.value;
    }
    if (waited.kind == process::Waited::Kind::Interrupted) {
        PrintAnswer({cli::kExitDone, {}, waited.reason}, outlets); // by the user, at the console
        return static_cast<int>(kStoppedByTheUser);
    }
    return std::nullopt;
}

} // namespace

int WaitThenHandOver(process::NativeWait wait, const HandOver& handOver) {
    SystemAnswerOutlets outlets;
    if (const std::optional<int> code = Wait(*wait.condition, wait.arm, outlets)) return *code;
    const std::vector<std::string> words = cli::ArgumentsOf(wait.arm);
    wait = {};
    return handOver(words);
}

int WaitThenHandOver(const cli::AfterExit& command, const HandOver& handOver, process::IProcessTable& table,
                     IAnswerOutlets& outlets) {
    process::ExitCondition condition(command.target, table);
    if (const std::optional<int> code = Wait(condition, command.arm, outlets)) return *code;
    return handOver(cli::ArgumentsOf(command.arm));
}

} // namespace vesperon::win32
