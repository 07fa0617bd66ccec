#include "CommandStart.h"

#include "AfterExitStart.h"
#include "CommandBus.h"
#include "CommandCall.h"
#include "CommandLine.h"
#include "Commands.h"
#include "NativeWait.h"
#include "PrintableText.h"
#include "ProgramLaunch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

// The client half is plain sd-bus: a command that is handed over costs a
// connection and one call, with no Qt application, display or thread.
namespace vesperon::qt {
namespace {

using namespace call;

// While the program started here is on its way, the bus is asked this often.
constexpr std::chrono::milliseconds kStartLook{5};

bool StartsTheProgram(const cli::Command& command) {
    return std::holds_alternative<cli::Arm>(command) || std::holds_alternative<cli::Show>(command);
}

std::string HowItEnded(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + sigabbrev_np(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// The start by this command failed, for that reason ("The program ...");
// after the bus's own failed start, both reasons are given, in one line.
CommandAnswer OwnStartFailed(std::string reason, const std::optional<std::string>& busReason) {
    if (!busReason) return Unreachable(std::move(reason));
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return Unreachable("The session bus could not start the program (" + *busReason +
                       "), nor could this command: " + reason);
}

// No program runs and the session bus cannot start one, or tried and could
// not (busReason): this command starts it (ProgramLaunch.h) and hands the
// command to it once it owns the name. A start that loses the name to
// another program hands over to that one and ends, and the command goes
// there too.
CommandAnswer StartAndHandOver(sd_bus* bus, const cli::Command& command, const Deadlines& deadlines,
                               const std::optional<std::string>& busReason) {
    pid_t child = 0;
    if (const int failed = LaunchProgram(child); failed != 0) {
        return OwnStartFailed(std::string("The program could not be started: ") + std::strerror(failed), busReason);
    }
    bool childRuns = true;
    while (true) {
        std::this_thread::sleep_for(kStartLook);
        if (childRuns) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                childRuns = false;
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    return OwnStartFailed("The program ended as it started (" + HowItEnded(status) +
                                           "): start vesperon without arguments to see why",
                                       busReason);
                }
            }
        }
        const Outcome outcome = Call(bus, command, deadlines, false);
        if (const auto* answer = std::get_if<CommandAnswer>(&outcome)) return *answer;
        if (const auto* noBus = std::get_if<NoBus>(&outcome)) return Unreachable(noBus->reason);
        if (Clock::now() + kStartLook >= deadlines.answer) {
            return OwnStartFailed("The program did not start" + WithinTheLimit(), busReason);
        }
    }
}

// The command for a program that starts when none runs: the session bus
// starts it where it can (it has the program's service file), this command
// where it cannot, or where the bus tried and failed (a session whose bus
// has no DISPLAY to give it, say). A program that is ending still holds
// the name for a moment; the new one comes once it has let go.
CommandAnswer ToAStartedProgram(sd_bus* bus, const cli::Command& command, const Deadlines& deadlines,
                                Outcome outcome) {
    while (std::holds_alternative<ProgramEnding>(outcome)) {
        if (Clock::now() + kStartLook >= deadlines.answer) {
            return Unreachable("The running program was ending, and no new one started" + WithinTheLimit());
        }
        std::this_thread::sleep_for(kStartLook);
        outcome = Call(bus, command, deadlines, true);
        // Silence at the limit from a program that said it was ending is its
        // ending still.
        if (const auto* answer = std::get_if<CommandAnswer>(&outcome); answer != nullptr && *answer == NoAnswerInTime()) {
            outcome = ProgramEnding{};
        }
    }
    if (const auto* answer = std::get_if<CommandAnswer>(&outcome)) return *answer;
    if (const auto* noBus = std::get_if<NoBus>(&outcome)) return Unreachable(noBus->reason);
    if (const auto* notStarted = std::get_if<NotStarted>(&outcome)) {
        return StartAndHandOver(bus, command, deadlines, notStarted->reason);
    }
    return StartAndHandOver(bus, command, deadlines, std::nullopt);
}

int Print(const CommandAnswer& answer) {
    if (!answer.output.empty()) {
        std::fputs(answer.output.c_str(), stdout);
        if (answer.output.back() != '\n') std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    if (!answer.error.empty()) std::fprintf(stderr, "%s\n", PrintableText(answer.error, LineBreaks::Keep).c_str());
    return answer.code.value;
}

} // namespace

int AnswerCommand(int argc, char* argv[]) {
    const Deadlines deadlines = DeadlinesFromNow();
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const cli::CommandLine line = cli::ParseCommandLine(arguments);
    if (const std::optional<CommandAnswer> answer = AnswerAtOnce(line, VESPERON_VERSION)) return Print(*answer);
    if (std::optional<process::NativeWait> wait = process::NativeWaitOf(line)) {
        return WaitThenHandOver(std::move(*wait), argv[0], AnswerCommand);
    }
    const cli::Command command = HandedOver(line);
    std::variant<Bus, NoBus> opened = OpenSessionBus(deadlines.answer);
    if (const auto* noBus = std::get_if<NoBus>(&opened)) return Print(Unreachable(noBus->reason));
    sd_bus* bus = std::get<Bus>(opened).get();
    const bool starts = StartsTheProgram(command);
    const Outcome outcome = Call(bus, command, deadlines, starts);
    if (const auto* answer = std::get_if<CommandAnswer>(&outcome)) return Print(*answer);
    if (const auto* noBus = std::get_if<NoBus>(&outcome)) return Print(Unreachable(noBus->reason));
    if (!starts) return Print(*AnswerWithoutProgram(command));
    return Print(ToAStartedProgram(bus, command, deadlines, outcome));
}

} // namespace vesperon::qt
