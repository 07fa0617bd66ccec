#include "Logind.h"
#include "NativeSystemExit.h"
#include "SdBusMessage.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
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

ExitOutcome Call(const LogindRequest& request, Authorization authorization) {
    Bus bus;
    const int openResult = OpenSystemBus(bus);
    if (openResult < 0) {
        return {false, std::string("The system could not be asked to ") + request.action +
                           ": no connection to the system bus: " + std::strerror(-openResult)};
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const std::unique_ptr<sd_bus_error, ErrorFree> errorGuard(&error);
    Message reply;
    // Not interactive unless logind said at arming that it would ask: then
    // logind answers at once instead of waiting for a password nobody types.
    const bool interactive = authorization == Authorization::MayAskUser;
    const int callResult = CallLogind(bus.get(), request.method, "b", interactive ? 1 : 0,
                                      interactive ? kPasswordTimeoutUs : 0, error, reply);
    if (callResult >= 0) return {true, {}};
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
    if (const LogindRequest* request = RequestOf(flags)) return Call(*request, authorization);
    // logind offers no other forced exit; asking for something else would
    // be a guess, so nothing is sent.
    return {false, "The system has no exit request for the flags 0x" + Hex(flags.value)};
}

} // namespace vesperon::power
