// Every start goes through the channel's name: holding the channel is
// being the program, so two starts at once leave one program, whichever
// claims the name first; the other hands its command to it.
#include "CommandStart.h"

#include "AfterExitStart.h"
#include "Application.h"
#include "CommandClient.h"
#include "CommandReceiver.h"
#include "ConsoleOutput.h"
#include "NativeWait.h"
#include "ProcessStart.h"
#include "ProgramName.h"
#include "VisibleDesktop.h"
#include "Win32Text.h"

#include <shellapi.h>

#include <chrono>
#include <thread>

namespace vesperon::win32 {
namespace {

using namespace std::chrono_literals;

// A program just started may take its time to make its window (Wine's
// first start in a session takes seconds); its channel is there at once.
constexpr std::chrono::milliseconds kStartTimeout = 20s;
constexpr std::chrono::milliseconds kStartingAnswerTimeout = 15s;
// A program that is ending lets go of the channel soon: a start waits
// that long for it, at most.
constexpr int kClaimAttempts = 10;
constexpr DWORD kClaimRetryMs = 200;

const std::string kShowWord = "--show";

int Finish(const CommandAnswer& answer, AnswerBox box = AnswerBox::WhereNoConsole) {
    PrintAnswer(answer, box);
    return answer.code.value;
}

CommandAnswer Unreachable(std::string reason) {
    return {cli::kExitUnreachable, {}, std::move(reason)};
}

std::wstring OwnPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool NoProgramNow(Forwarded::Outcome outcome) {
    return outcome == Forwarded::Outcome::NoProgram || outcome == Forwarded::Outcome::Ending;
}

// Starts this exe with no arguments, as the program (ProcessStart.h), and
// hands it the command once its channel is there. A program that was
// ending goes meanwhile, and the new one takes its place.
CommandAnswer StartAndForward(const std::wstring& key, std::span<const std::string> words, bool show) {
    const std::wstring path = OwnPath();
    if (path.empty()) return Unreachable("Cannot start " + std::string(kProgramName) + ": " + SystemMessageText(GetLastError()));
    SystemProcessStarter starter;
    HANDLE process = nullptr;
    if (const DWORD failed = StartProgramProcess(starter, path, process); failed != ERROR_SUCCESS) {
        return Unreachable("Cannot start " + std::string(kProgramName) + ": " + SystemMessageText(failed));
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    Forwarded forwarded;
    for (;;) {
        forwarded = Forward(key, words, {.timeout = kStartingAnswerTimeout, .letItComeForward = show});
        if (!NoProgramNow(forwarded.outcome)) break;
        // Its end, or another start's program, is as good as its channel:
        // one more look, then the verdict.
        const bool ended = WaitForSingleObject(process, 50) == WAIT_OBJECT_0;
        if (ended || std::chrono::steady_clock::now() > deadline) {
            forwarded = Forward(key, words, {.timeout = kStartingAnswerTimeout, .letItComeForward = show});
            if (NoProgramNow(forwarded.outcome)) {
                forwarded.answer = Unreachable(std::string(kProgramName) + (ended ? " ended as it started" : " did not start in time"));
            }
            break;
        }
    }
    CloseHandle(process);
    return forwarded.answer;
}

} // namespace

std::vector<std::string> ProgramArguments() {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; words != nullptr && i < count; ++i) arguments.push_back(Narrow(words[i]));
    if (words != nullptr) LocalFree(words);
    return arguments;
}

int RunStart(HINSTANCE instance, std::span<const std::string> arguments, std::string_view version,
             IShellNotify& shell, ISystemExit& power) {
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const cli::CommandLine line = cli::ParseCommandLine(views);
    // Where nobody sees the station, a box would wait for ever for an OK
    // nobody can give (a scheduled task would stay "Running"): answers go
    // only where a console is, and the start ends at once.
    const std::optional<CommandAnswer> unseen = RefusedWithoutDesktop();
    const AnswerBox box = unseen ? AnswerBox::Never : AnswerBox::WhereNoConsole;
    if (const std::optional<CommandAnswer> answer = AnswerAtOnce(line, version)) return Finish(*answer, box);
    if (unseen) return Finish(*unseen, AnswerBox::Never);
    if (std::optional<process::NativeWait> wait = process::NativeWaitOf(line)) {
        return WaitThenHandOver(std::move(*wait), [&](std::span<const std::string> armed) {
            return RunStart(instance, armed, version, shell, power);
        });
    }
    const std::wstring key = ChannelKey();

    if (std::holds_alternative<cli::NoCommand>(line)) {
        // The program, unless one runs: that one comes forward. A program
        // that is just ending lets go of the channel soon, and this start
        // becomes the program then.
        Forwarded forwarded;
        for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
            if (attempt > 0) Sleep(kClaimRetryMs);
            if (std::unique_ptr<CommandReceiver> receiver = CommandReceiver::Claim(key, std::string(version))) {
                return RunApplication(instance, shell, power, receiver.get());
            }
            forwarded = Forward(key, std::span(&kShowWord, 1), {.letItComeForward = true});
            if (forwarded.outcome == Forwarded::Outcome::Answered && forwarded.answer.code != cli::kExitUnreachable) {
                return Finish(forwarded.answer);
            }
        }
        return Finish(NoProgramNow(forwarded.outcome)
                          ? Unreachable("Cannot reach or become the running " + std::string(kProgramName))
                          : forwarded.answer);
    }

    const cli::Command command = HandedOver(line);
    const bool show = std::holds_alternative<cli::Show>(command);
    const Forwarded forwarded = Forward(key, arguments, {.letItComeForward = show});
    if (!NoProgramNow(forwarded.outcome)) return Finish(forwarded.answer);
    if (const std::optional<CommandAnswer> answer = AnswerWithoutProgram(command)) return Finish(*answer);
    return Finish(StartAndForward(key, arguments, show));
}

} // namespace vesperon::win32
