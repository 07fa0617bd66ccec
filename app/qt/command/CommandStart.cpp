#include "CommandStart.h"

#include "AfterExitStart.h"
#include "CommandBus.h"
#include "CommandLine.h"
#include "Commands.h"
#include "NativeWait.h"
#include "PrintableText.h"
#include "ProgramLaunch.h"
#include "SdBusMessage.h"

#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

// The client half is plain sd-bus: a command that is handed over costs a
// connection and one call, with no Qt application, display or thread.
namespace vesperon::qt {
namespace {

using Clock = std::chrono::steady_clock;

// While the program started here is on its way, the bus is asked this often.
constexpr std::chrono::milliseconds kStartLook{5};

// Closed without a flush: flushing waits for a bus that never answered.
// Every call has been sent, and answered or given up, by then.
struct BusClose {
    void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusClose>;
using Message = power::SdBusMessage;

struct BusError {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    BusError() = default;
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    ~BusError() { sd_bus_error_free(&error); }
    bool Is(std::string_view name) const { return error.name != nullptr && name == error.name; }
};

// No program owns the name (or its owner went away without answering).
struct NoProgram {};
// The program that owns the name is ending: for a command, there is none.
struct ProgramEnding {};
// There is no session bus to ask.
struct NoBus {
    std::string reason;
};
using Outcome = std::variant<CommandAnswer, NoProgram, ProgramEnding, NoBus>;

// The names of CommandBus.h are views of string literals, so they end in NUL.
const char* Text(std::string_view literal) {
    return literal.data();
}

std::string Reason(int negativeErrno) {
    return std::strerror(-negativeErrno);
}

std::uint64_t MicrosecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<std::uint64_t>(left.count()) : 0;
}

CommandAnswer Unreachable(std::string reason) {
    return {cli::kExitUnreachable, {}, std::move(reason)};
}

// " within 2 seconds"
std::string WithinTheLimit() {
    return " within " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(bus::kAnswerLimit).count()) +
           " seconds";
}

CommandAnswer NoAnswerInTime() {
    return Unreachable("The running program did not answer" + WithinTheLimit());
}

// The bus opened, and bounded by the deadline until it has said hello:
// sd-bus's own waits (for the authentication and the greeting) last about
// 90 seconds, and a bus that accepts a connection need not ever speak.
std::variant<Bus, NoBus> OpenSessionBus(Clock::time_point deadline) {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr && std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        return NoBus{"There is no session bus: neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set"};
    }
    sd_bus* opened = nullptr;
    int r = sd_bus_open_user(&opened);
    if (r < 0) return NoBus{"Cannot reach the session bus: " + Reason(r)};
    Bus bus(opened);
    while ((r = sd_bus_is_ready(opened)) == 0) {
        const std::uint64_t left = MicrosecondsLeft(deadline);
        if (left == 0) return NoBus{"The session bus did not answer" + WithinTheLimit()};
        r = sd_bus_process(opened, nullptr);
        if (r == 0) r = sd_bus_wait(opened, left);
        if (r < 0) break;
    }
    if (r < 0) return NoBus{"Cannot reach the session bus: " + Reason(r)};
    sd_bus_set_method_call_timeout(opened, std::max<std::uint64_t>(MicrosecondsLeft(deadline), 1));
    return bus;
}

const char* MemberOf(const cli::Command& command) {
    if (std::holds_alternative<cli::Arm>(command)) return Text(bus::kArm);
    if (std::holds_alternative<cli::Cancel>(command)) return Text(bus::kCancel);
    if (std::holds_alternative<cli::Status>(command)) return Text(bus::kStatus);
    if (std::holds_alternative<cli::Postpone>(command)) return Text(bus::kPostpone);
    return Text(bus::kShow);
}

CommandAnswer ReadReply(sd_bus_message* reply, const cli::Command& command) {
    const CommandAnswer unreadable = Unreachable("The running program gave an answer this command cannot read");
    const char* text = nullptr;
    if (std::holds_alternative<cli::Status>(command) || std::holds_alternative<cli::Postpone>(command)) {
        int armed = 0;
        if (sd_bus_message_read(reply, "bs", &armed, &text) <= 0) return unreadable;
        return {armed != 0 ? cli::kExitDone : cli::kExitNothingArmed, bus::OneLine(text), {}};
    }
    if (std::holds_alternative<cli::Show>(command)) return {};
    if (sd_bus_message_read(reply, "s", &text) <= 0) return unreadable;
    return {cli::kExitDone, bus::OneLine(text), {}};
}

// When the request must have been carried out: ahead of the command's own
// limit by the answer's way back, on the clock every process shares.
struct Deadlines {
    Clock::time_point answer;   // the command gives up
    std::uint64_t carriedOutBy; // CLOCK_MONOTONIC microseconds, sent along
};

bool StartsTheProgram(const cli::Command& command) {
    return std::holds_alternative<cli::Arm>(command) || std::holds_alternative<cli::Show>(command);
}

bool IsSpawnError(const BusError& error) {
    return error.error.name != nullptr && std::string_view(error.error.name).starts_with("org.freedesktop.DBus.Error.Spawn.");
}

// One call of the command to whichever program owns the name; with
// `activate`, the session bus starts the program for it when none runs.
Outcome Call(sd_bus* bus, const cli::Command& command, const Deadlines& deadlines, bool activate) {
    sd_bus_message* created = nullptr;
    int r = sd_bus_message_new_method_call(bus, &created, Text(bus::kName), Text(bus::kPath), Text(bus::kInterface),
                                           MemberOf(command));
    if (r < 0) return NoBus{"Cannot make the request: " + Reason(r)};
    const Message call(created);
    sd_bus_message_set_auto_start(created, activate ? 1 : 0);
    if (const auto* arm = std::get_if<cli::Arm>(&command)) {
        const bus::ArmStrings strings = bus::StringsOf(*arm);
        r = sd_bus_message_append(created, "sss", strings.action.c_str(), strings.trigger.c_str(),
                                  strings.moment.c_str());
        if (r < 0) return NoBus{"Cannot make the request: " + Reason(r)};
    }
    r = sd_bus_message_append(created, "t", deadlines.carriedOutBy);
    if (r < 0) return NoBus{"Cannot make the request: " + Reason(r)};
    const std::uint64_t left = MicrosecondsLeft(deadlines.answer);
    if (left == 0) return NoAnswerInTime();
    BusError error;
    sd_bus_message* answered = nullptr;
    r = sd_bus_call(bus, created, left, &error.error, &answered);
    const Message reply(answered);
    if (r >= 0) return ReadReply(answered, command);

    if (error.Is(SD_BUS_ERROR_NAME_HAS_NO_OWNER) || error.Is(SD_BUS_ERROR_SERVICE_UNKNOWN)) return NoProgram{};
    if (error.Is(bus::kEnding)) return ProgramEnding{};
    // The bus says so, before the time is up, when the owner went away
    // without answering; the time being up is the program's silence.
    if (error.Is(SD_BUS_ERROR_NO_REPLY) && Clock::now() < deadlines.answer) return NoProgram{};
    if (r == -ETIMEDOUT) return NoAnswerInTime();
    const std::string text = bus::OneLine(error.error.message != nullptr ? error.error.message : Reason(r));
    if (error.Is(bus::kRefused) || error.Is(bus::kInvalidArgs)) return CommandAnswer{cli::kExitRefused, {}, text};
    // The program's own reasons say it all; anything else is named.
    if (error.Is(bus::kBusy) || error.Is(bus::kLate)) return Unreachable(text);
    if (IsSpawnError(error)) return Unreachable("The session bus could not start the program: " + text);
    return Unreachable("The running program did not take the command: " +
                       bus::OneLine(error.error.name != nullptr ? error.error.name : "") + ": " + text);
}

std::string HowItEnded(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + sigabbrev_np(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// No program runs and the session bus cannot start one: this command
// starts it (ProgramLaunch.h) and hands the command to it once it owns the
// name. A start that loses the name to another program hands over to that
// one and ends, and the command goes there too.
CommandAnswer StartAndHandOver(sd_bus* bus, const cli::Command& command, const Deadlines& deadlines) {
    pid_t child = 0;
    if (const int failed = LaunchProgram(child); failed != 0) {
        return Unreachable(std::string("The program could not be started: ") + std::strerror(failed));
    }
    bool childRuns = true;
    while (true) {
        std::this_thread::sleep_for(kStartLook);
        if (childRuns) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                childRuns = false;
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    return Unreachable("The program ended as it started (" + HowItEnded(status) +
                                       "): start vesperon without arguments to see why");
                }
            }
        }
        const Outcome outcome = Call(bus, command, deadlines, false);
        if (const auto* answer = std::get_if<CommandAnswer>(&outcome)) return *answer;
        if (const auto* noBus = std::get_if<NoBus>(&outcome)) return Unreachable(noBus->reason);
        if (Clock::now() + kStartLook >= deadlines.answer) {
            return Unreachable("The program did not start" + WithinTheLimit());
        }
    }
}

// The command for a program that starts when none runs: the session bus
// starts it where it can (it has the program's service file), this command
// where it cannot. A program that is ending still holds the name for a
// moment; the new one comes once it has let go.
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
    return StartAndHandOver(bus, command, deadlines);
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
    const Deadlines deadlines{Clock::now() + bus::kAnswerLimit,
                              bus::MonotonicMicroseconds() +
                                  static_cast<std::uint64_t>(
                                      std::chrono::microseconds(bus::kAnswerLimit - bus::kAnswerTravel).count())};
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
