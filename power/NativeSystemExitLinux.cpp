#include "NativeSystemExit.h"

#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace vesperon::power {
namespace {

inline constexpr const char* kLogindService = "org.freedesktop.login1";
inline constexpr const char* kLogindPath = "/org/freedesktop/login1";
inline constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";

struct LogindRequest {
    const char* method;
    const char* action; // as the error sentence says it
};

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct ErrorFree {
    void operator()(sd_bus_error* error) const { sd_bus_error_free(error); }
};

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
    return text;
}

// A fresh connection per request: the request is made once in the
// program's life, and a connection kept open could have gone stale.
ExitOutcome Call(const LogindRequest& request) {
    sd_bus* opened = nullptr;
    const int openResult = sd_bus_open_system(&opened);
    const std::unique_ptr<sd_bus, BusCloser> bus(opened);
    if (openResult < 0) {
        return {false, std::string("The system could not be asked to ") + request.action +
                           ": no connection to the system bus: " + std::strerror(-openResult)};
    }

    sd_bus_error error = SD_BUS_ERROR_NULL;
    const std::unique_ptr<sd_bus_error, ErrorFree> errorGuard(&error);
    sd_bus_message* replied = nullptr;
    // The argument is "interactive": false, so logind answers at once
    // instead of waiting for someone to type a password.
    const int callResult = sd_bus_call_method(bus.get(), kLogindService, kLogindPath, kLogindManager,
                                              request.method, &error, &replied, "b", 0);
    const std::unique_ptr<sd_bus_message, MessageUnref> reply(replied);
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

// Linux has no access tokens and no privilege to enable: logind's own
// policy decides.
ExitOutcome NativeSystemExit::RequestSystemExit(ExitFlags flags) {
    if (flags == kShutdownFlags) return Call({"PowerOff", "power off"});
    if (flags == kRestartFlags) return Call({"Reboot", "restart"});
    // logind offers no other forced exit; asking for something else would
    // be a guess, so nothing is sent.
    return {false, "The system has no exit request for the flags 0x" + Hex(flags.value)};
}

} // namespace vesperon::power
