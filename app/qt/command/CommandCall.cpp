#include "CommandCall.h"

#include "CommandBus.h"
#include "SdBusMessage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vesperon::qt::call {
namespace {

using Message = power::SdBusMessage;

struct BusError {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    BusError() = default;
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    ~BusError() { sd_bus_error_free(&error); }
    bool Is(std::string_view name) const { return error.name != nullptr && name == error.name; }
};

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

// What a bus answers when it tried to start the program and could not.
// dbus-daemon: Spawn.ChildSignaled, Spawn.ChildExited (a status other than
// 0: one that ends with 0 before it owns the name is waited for until the
// bus's own start limit, far beyond the command's), Spawn.ExecFailed and
// the other Spawn.* errors. dbus-broker, which starts it through systemd:
// NameHasNoOwner ("Could not activate remote peer ..."), which no bus
// answers a call that may start the program for any other reason (a bus
// without the service file answers ServiceUnknown).
bool StartFailed(const BusError& error, bool activate) {
    if (error.error.name == nullptr) return false;
    if (std::string_view(error.error.name).starts_with("org.freedesktop.DBus.Error.Spawn.")) return true;
    return activate && error.Is(SD_BUS_ERROR_NAME_HAS_NO_OWNER);
}

} // namespace

Deadlines DeadlinesFromNow() {
    return {Clock::now() + bus::kAnswerLimit,
            bus::MonotonicMicroseconds() +
                static_cast<std::uint64_t>(std::chrono::microseconds(bus::kAnswerLimit - bus::kAnswerTravel).count())};
}

CommandAnswer Unreachable(std::string reason) {
    return {cli::kExitUnreachable, {}, std::move(reason)};
}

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

    const std::string text = bus::OneLine(error.error.message != nullptr ? error.error.message : Reason(r));
    if (StartFailed(error, activate)) return NotStarted{text};
    if (error.Is(SD_BUS_ERROR_NAME_HAS_NO_OWNER) || error.Is(SD_BUS_ERROR_SERVICE_UNKNOWN)) return NoProgram{};
    if (error.Is(bus::kEnding)) return ProgramEnding{};
    // The bus says so, before the time is up, when the owner went away
    // without answering; the time being up is the program's silence.
    if (error.Is(SD_BUS_ERROR_NO_REPLY) && Clock::now() < deadlines.answer) return NoProgram{};
    if (r == -ETIMEDOUT) return NoAnswerInTime();
    if (error.Is(bus::kRefused) || error.Is(bus::kInvalidArgs)) return CommandAnswer{cli::kExitRefused, {}, text};
    // The program's own reasons say it all; anything else is named.
    if (error.Is(bus::kBusy) || error.Is(bus::kLate)) return Unreachable(text);
    return Unreachable("The running program did not take the command: " +
                       bus::OneLine(error.error.name != nullptr ? error.error.name : "") + ": " + text);
}

} // namespace vesperon::qt::call
