#include "SystemExit.h"

#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace vesperon::power {
namespace {

// Linux has no access tokens: any identifier but the NT family's makes the
// request skip the privilege step; logind's own policy decides instead.
inline constexpr std::uint32_t kPlatformWithoutTokens = 0;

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

class LogindSystemServices final : public SystemServices {
public:
    std::uint32_t PlatformId() override { return kPlatformWithoutTokens; }
    Handle GetCurrentProcess() override { return nullptr; }
    bool OpenProcessToken(Handle, std::uint32_t, Handle& token) override {
        token = nullptr;
        return false;
    }
    bool LookupPrivilegeValueA(const char*, const char*, Luid&) override { return false; }
    bool AdjustTokenPrivileges(Handle, bool, const TokenPrivileges&, std::uint32_t, void*, std::uint32_t&) override {
        return false;
    }
    void CloseHandle(Handle) override {}

    bool ExitWindowsEx(std::uint32_t flags, std::uint32_t) override {
        LogindRequest request{};
        if (flags == (kEwxPowerOff | kEwxForce)) {
            request = {"PowerOff", "power off"};
        } else if (flags == (kEwxReboot | kEwxForce)) {
            request = {"Reboot", "restart"};
        } else {
            // logind offers no other forced exit; asking for something else
            // would be a guess, so nothing is sent.
            lastError_ = "The system has no exit request for the flags 0x" + Hex(flags);
            return false;
        }
        return Call(request);
    }

    std::string LastErrorText() override { return lastError_; }

private:
    // A fresh connection per request: the request is made once in the
    // program's life, and a connection kept open could have gone stale.
    bool Call(const LogindRequest& request) {
        sd_bus* opened = nullptr;
        const int openResult = sd_bus_open_system(&opened);
        const std::unique_ptr<sd_bus, BusCloser> bus(opened);
        if (openResult < 0) {
            lastError_ = std::string("The system could not be asked to ") + request.action +
                         ": no connection to the system bus: " + std::strerror(-openResult);
            return false;
        }

        sd_bus_error error = SD_BUS_ERROR_NULL;
        const std::unique_ptr<sd_bus_error, ErrorFree> errorGuard(&error);
        sd_bus_message* replied = nullptr;
        // The argument is "interactive": false, so logind answers at once
        // instead of waiting for someone to type a password.
        const int callResult = sd_bus_call_method(bus.get(), kLogindService, kLogindPath, kLogindManager,
                                                  request.method, &error, &replied, "b", 0);
        const std::unique_ptr<sd_bus_message, MessageUnref> reply(replied);
        if (callResult >= 0) {
            lastError_.clear();
            return true;
        }
        std::string why;
        if (sd_bus_error_is_set(&error) != 0) {
            why = error.message != nullptr && *error.message != '\0' ? error.message : "no reason given";
            why += std::string(" (") + error.name + ")";
        } else {
            why = std::strerror(-callResult);
        }
        lastError_ = std::string("The system refused to ") + request.action + ": " + why;
        return false;
    }

    static std::string Hex(std::uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
        return text;
    }

    std::string lastError_;
};

} // namespace

SystemServices& NativeSystemServices() {
    static LogindSystemServices services;
    return services;
}

} // namespace vesperon::power
