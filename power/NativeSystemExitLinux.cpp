#include "Logind.h"
#include "NativeSystemExit.h"
#include "SdBusMessage.h"

#include <sys/socket.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace vesperon::power {
namespace {

// How long arming waits for logind's answer before taking it as "yes": the
// question must not hold up Activate noticeably.
inline constexpr std::uint64_t kQuestionTimeoutUs = 300'000;
// How long the request may wait for someone to give a password.
inline constexpr std::uint64_t kPasswordTimeoutUs = 5ull * 60 * 1'000'000;

// logind's methods for one of the window's two requests.
struct LogindRequest {
    ExitFlags flags;
    const char* method;
    const char* question; // what logind is asked at arming
    const char* action;   // as the request's error sentence says it
    const char* verb;     // as the arming's refusal says it
    const char* gerund;   // the same, as what is not available
};

inline constexpr LogindRequest kRequests[] = {
    {kShutdownFlags, "PowerOff", "CanPowerOff", "power off", "shut down", "Shutting down"},
    {kRestartFlags, "Reboot", "CanReboot", "restart", "restart", "Restarting"},
};

const LogindRequest* RequestOf(ExitFlags flags) {
    for (const LogindRequest& request : kRequests) {
        if (request.flags == flags) return &request;
    }
    return nullptr;
}

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct ErrorFree {
    void operator()(sd_bus_error* error) const { sd_bus_error_free(error); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;
using Message = SdBusMessage;

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
    return text;
}

// A fresh connection per call: the request is made once in the program's
// life, and a connection kept open could have gone stale.
int OpenSystemBus(Bus& bus) {
    sd_bus* opened = nullptr;
    const int result = sd_bus_open_system(&opened);
    bus.reset(opened);
    return result;
}

// Calls one of logind's methods; interactive: the caller lets the desktop's
// authentication agent ask for a password first (the argument logind takes,
// and the message's own flag).
int CallLogind(sd_bus* bus, const char* method, const char* types, int interactive, std::uint64_t timeoutUs,
               sd_bus_error& error, Message& reply) {
    sd_bus_message* made = nullptr;
    int result = sd_bus_message_new_method_call(bus, &made, kLogindService, kLogindPath, kLogindManager, method);
    const Message call(made);
    if (result < 0) return result;
    if (*types != '\0') {
        result = sd_bus_message_append(call.get(), types, interactive);
        if (result < 0) return result;
    }
    result = sd_bus_message_set_allow_interactive_authorization(call.get(), interactive);
    if (result < 0) return result;
    sd_bus_message* replied = nullptr;
    result = sd_bus_call(bus, call.get(), timeoutUs, &error, &replied);
    reply.reset(replied);
    return result;
}

// Told of the connection a request waits on (nullptr once it no longer
// does); false when the request has been withdrawn meanwhile.
using WaitsOn = std::function<bool(sd_bus*)>;

ExitOutcome Withdrawn(const LogindRequest& request) {
    return {false, std::string("The request to ") + request.action +
                       " was withdrawn: the program ended while the system waited for a password"};
}

ExitOutcome Call(const LogindRequest& request, Authorization authorization, const WaitsOn& waitsOn) {
    Bus bus;
    const int openResult = OpenSystemBus(bus);
    if (openResult < 0) {
        return {false, std::string("The system could not be asked to ") + request.action +
                           ": no connection to the system bus: " + std::strerror(-openResult)};
    }
    if (!waitsOn(bus.get())) {
        waitsOn(nullptr); // the socket closes with the connection: it must not be shut down later
        return Withdrawn(request);
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const std::unique_ptr<sd_bus_error, ErrorFree> errorGuard(&error);
    Message reply;
    // Not interactive unless logind said at arming that it would ask: then
    // logind answers at once instead of waiting for a password nobody types.
    const bool interactive = authorization == Authorization::MayAskUser;
    const int callResult = CallLogind(bus.get(), request.method, "b", interactive ? 1 : 0,
                                      interactive ? kPasswordTimeoutUs : 0, error, reply);
    const bool withdrawn = !waitsOn(nullptr);
    if (callResult >= 0) return {true, {}};
    if (withdrawn) return Withdrawn(request);
    std::string why;
    if (sd_bus_error_is_set(&error) != 0) {
        why = error.message != nullptr && *error.message != '\0' ? error.message : "no reason given";
        why += std::string(" (") + error.name + ")";
    } else {
        why = std::strerror(-callResult);
    }
    return {false, std::string("The system refused to ") + request.action + ": " + why};
}

} // namespace

// logind's answer to CanPowerOff or CanReboot: "yes", "challenge" (a
// password will be asked), "no" or "na" (not offered here). A system that
// cannot be asked, or does not answer in time, is taken at its word at the
// moment: the request's own refusal is shown then.
ExitAllowance NativeSystemExit::Permission(ExitFlags flags) {
    const LogindRequest* request = RequestOf(flags);
    if (request == nullptr) return {};
    Bus bus;
    if (OpenSystemBus(bus) < 0) return {};
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const std::unique_ptr<sd_bus_error, ErrorFree> errorGuard(&error);
    Message reply;
    if (CallLogind(bus.get(), request->question, "", 0, kQuestionTimeoutUs, error, reply) < 0) return {};
    const char* answer = nullptr;
    if (sd_bus_message_read(reply.get(), "s", &answer) < 0 || answer == nullptr) return {};
    const std::string said(answer);
    const std::string asked = std::string(": logind answers \"") + said + "\" to " + request->question;
    if (said == "challenge") return {ExitPermission::AsksPassword, {}};
    if (said == "no") {
        return {ExitPermission::Refused, std::string("The system does not allow you to ") + request->verb +
                                             " this computer" + asked};
    }
    if (said == "na") {
        return {ExitPermission::Refused, std::string(request->gerund) + " is not available on this computer" + asked};
    }
    return {};
}

// Linux has no access tokens and no privilege to enable: logind's own
// policy decides.
ExitOutcome NativeSystemExit::RequestSystemExit(ExitFlags flags, Authorization authorization) {
    // Withdraw() closes the connection the request waits on (its socket shut
    // down: sd-bus itself stays on this thread), which ends the call at once.
    const WaitsOn waitsOn = [this](sd_bus* bus) {
        const std::lock_guard lock(waiting_);
        waitingOn_ = bus != nullptr ? sd_bus_get_fd(bus) : -1;
        return !withdrawn_;
    };
    if (const LogindRequest* request = RequestOf(flags)) return Call(*request, authorization, waitsOn);
    // logind offers no other forced exit; asking for something else would
    // be a guess, so nothing is sent.
    return {false, "The system has no exit request for the flags 0x" + Hex(flags.value)};
}

// A caller that leaves the system bus is the end of its question: logind
// asks polkit about the caller's own bus name (a "system-bus-name"
// subject), and polkit cancels an authentication whose subject's name has
// gone, so the agent's dialog goes too; logind gets no authorization and
// carries nothing out. Where a system does otherwise, the dialog stays
// until it is answered or dismissed, and logind's answer finds no one.
void NativeSystemExit::Withdraw() {
    const std::lock_guard lock(waiting_);
    withdrawn_ = true;
    if (waitingOn_ >= 0) shutdown(waitingOn_, SHUT_RDWR);
}

} // namespace vesperon::power
