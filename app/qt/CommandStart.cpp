#include "CommandStart.h"

#include "AfterExitStart.h"
#include "CommandBus.h"
#include "CommandLine.h"
#include "Commands.h"
#include "ExitWait.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

struct BusClose {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusClose>;
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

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
// There is no session bus to ask.
struct NoBus {
    std::string reason;
};
using Outcome = std::variant<CommandAnswer, NoProgram, NoBus>;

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

std::variant<Bus, NoBus> OpenSessionBus(Clock::time_point deadline) {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr && std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        return NoBus{"There is no session bus: neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set"};
    }
    sd_bus* opened = nullptr;
    int r = sd_bus_open_user(&opened);
    if (r < 0) return NoBus{"Cannot reach the session bus: " + Reason(r)};
    Bus bus(opened);
    sd_bus_set_method_call_timeout(opened, std::max<std::uint64_t>(MicrosecondsLeft(deadline), 1));
    // The bus has said hello, so a call that fails later failed at the other end.
    const char* unique = nullptr;
    r = sd_bus_get_unique_name(opened, &unique);
    if (r < 0) return NoBus{"Cannot reach the session bus: " + Reason(r)};
    return bus;
}

const char* MemberOf(const cli::Command& command) {
    if (std::holds_alternative<cli::Arm>(command)) return Text(bus::kArm);
    if (std::holds_alternative<cli::Cancel>(command)) return Text(bus::kCancel);
    if (std::holds_alternative<cli::Status>(command)) return Text(bus::kStatus);
    return Text(bus::kShow);
}

CommandAnswer ReadReply(sd_bus_message* reply, const cli::Command& command) {
    const CommandAnswer unreadable = Unreachable("The running program gave an answer this command cannot read");
    const char* text = nullptr;
    if (std::holds_alternative<cli::Status>(command)) {
        int armed = 0;
        if (sd_bus_message_read(reply, "bs", &armed, &text) <= 0) return unreadable;
        return {armed != 0 ? cli::kExitDone : cli::kExitNothingArmed, bus::OneLine(text), {}};
    }
    if (std::holds_alternative<cli::Show>(command)) return {};
    if (sd_bus_message_read(reply, "s", &text) <= 0) return unreadable;
    return {cli::kExitDone, bus::OneLine(text), {}};
}

// One call of the command to whichever program owns the name.
Outcome Call(sd_bus* bus, const cli::Command& command, Clock::time_point deadline) {
    sd_bus_message* created = nullptr;
    int r = sd_bus_message_new_method_call(bus, &created, Text(bus::kName), Text(bus::kPath), Text(bus::kInterface),
                                           MemberOf(command));
    if (r < 0) return NoBus{"Cannot make the request: " + Reason(r)};
    const Message call(created);
    // The bus starts nothing for the name: a program is started only here.
    sd_bus_message_set_auto_start(created, 0);
    if (const auto* arm = std::get_if<cli::Arm>(&command)) {
        const bus::ArmStrings strings = bus::StringsOf(*arm);
        r = sd_bus_message_append(created, "sss", strings.action.c_str(), strings.trigger.c_str(),
                                  strings.moment.c_str());
        if (r < 0) return NoBus{"Cannot make the request: " + Reason(r)};
    }
    const std::uint64_t left = MicrosecondsLeft(deadline);
    if (left == 0) return NoAnswerInTime();
    BusError error;
    sd_bus_message* answered = nullptr;
    r = sd_bus_call(bus, created, left, &error.error, &answered);
    const Message reply(answered);
    if (r >= 0) return ReadReply(answered, command);

    if (error.Is(SD_BUS_ERROR_NAME_HAS_NO_OWNER) || error.Is(SD_BUS_ERROR_SERVICE_UNKNOWN)) return NoProgram{};
    // The bus says so, before the time is up, when the owner went away
    // without answering; the time being up is the program's silence.
    if (error.Is(SD_BUS_ERROR_NO_REPLY) && Clock::now() < deadline) return NoProgram{};
    if (r == -ETIMEDOUT) return NoAnswerInTime();
    const std::string text = bus::OneLine(error.error.message != nullptr ? error.error.message : Reason(r));
    if (error.Is(bus::kRefused) || error.Is(bus::kInvalidArgs)) return CommandAnswer{cli::kExitRefused, {}, text};
    // The program's own reasons say it all; anything else is named.
    if (error.Is(bus::kBusy) || error.Is(bus::kEnding)) return Unreachable(text);
    return Unreachable("The running program did not take the command: " +
                       bus::OneLine(error.error.name != nullptr ? error.error.name : "") + ": " + text);
}

// The program's own executable, detached from this command: a session of
// its own, and none of this command's terminal, pipes or other open files,
// so a caller reading the command's output is not kept waiting by the
// program.
int StartProgram(pid_t& child) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    // As a launcher starts it, whatever this command's caller ignores.
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM}) sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes,
                             static_cast<short>(POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    char name[] = "vesperon";
    char* const arguments[] = {name, nullptr};
    const int failed = posix_spawn(&child, "/proc/self/exe", &files, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return failed;
}

std::string HowItEnded(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + sigabbrev_np(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// No program runs: this command starts one and hands the command to it
// once it owns the name. A start that loses the name to another program
// hands over to that one and ends, and the command goes there too.
CommandAnswer StartAndHandOver(sd_bus* bus, const cli::Command& command, Clock::time_point deadline) {
    pid_t child = 0;
    if (const int failed = StartProgram(child); failed != 0) {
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
        const Outcome outcome = Call(bus, command, deadline);
        if (const auto* answer = std::get_if<CommandAnswer>(&outcome)) return *answer;
        if (const auto* noBus = std::get_if<NoBus>(&outcome)) return Unreachable(noBus->reason);
        if (Clock::now() + kStartLook >= deadline) {
            return Unreachable("The program did not start" + WithinTheLimit());
        }
    }
}

int Print(const CommandAnswer& answer) {
    if (!answer.output.empty()) {
        std::fputs(answer.output.c_str(), stdout);
        if (answer.output.back() != '\n') std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    if (!answer.error.empty()) std::fprintf(stderr, "%s\n", answer.error.c_str());
    return answer.code.value;
}

} // namespace

int AnswerCommand(int argc, char* argv[]) {
    const Clock::time_point deadline = Clock::now() + bus::kAnswerLimit;
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const cli::CommandLine line = cli::ParseCommandLine(arguments);
    if (const std::optional<CommandAnswer> answer = AnswerAtOnce(line, VESPERON_VERSION)) return Print(*answer);
    if (const cli::AfterExit* wait = process::AfterExitOf(line)) return WaitThenHandOver(*wait, argv[0], AnswerCommand);
    const cli::Command command = HandedOver(line);
    std::variant<Bus, NoBus> opened = OpenSessionBus(deadline);
    if (const auto* noBus = std::get_if<NoBus>(&opened)) return Print(Unreachable(noBus->reason));
    sd_bus* bus = std::get<Bus>(opened).get();
    const Outcome outcome = Call(bus, command, deadline);
    if (const auto* answer = std::get_if<CommandAnswer>(&outcome)) return Print(*answer);
    if (const auto* noBus = std::get_if<NoBus>(&outcome)) return Print(Unreachable(noBus->reason));
    if (const std::optional<CommandAnswer> answer = AnswerWithoutProgram(command)) return Print(*answer);
    return Print(StartAndHandOver(bus, command, deadline));
}

} // namespace vesperon::qt
