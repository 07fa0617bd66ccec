/*
 * Watches a bus as a monitor for method calls on one interface and hands them out one at a time.
 * The constructor connects to the given address and calls BecomeMonitor with a match rule for
 * method calls on that interface, after which the connection only receives copies of matching
 * traffic. Next pumps the connection, skips anything that is not such a call, and reads the call's
 * member, its first argument when that is a boolean, and its interactive-authorization header
 * flag. Failures throw std::runtime_error with the errno text or the bus error's name.
 */
#include "BusMonitor.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace vesperon::power::test {
namespace {

struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// sd-bus reports failure as a negative errno, so the sign is flipped for strerror; zero and
// positive results pass.
void Check(int result, const char* what) {
    if (result < 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(-result));
}

} // namespace

BusMonitor::BusMonitor(const std::string& address, const std::string& interface) : interface_(interface) {
    Check(sd_bus_new(&bus_), "creating a bus connection");
    // Once sd_bus_new has succeeded, any later throw closes the connection before rethrowing,
    // because a constructor that throws never reaches the destructor.
    try {
        Check(sd_bus_set_monitor(bus_, 1), "making a monitor");
        Check(sd_bus_set_address(bus_, address.c_str()), "setting the bus address");
        Check(sd_bus_set_bus_client(bus_, 1), "making a bus client");
        Check(sd_bus_start(bus_), ("connecting to " + address).c_str());
        sd_bus_message* made = nullptr;
        Check(sd_bus_message_new_method_call(bus_, &made, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus.Monitoring", "BecomeMonitor"),
              "asking to monitor");
        // Owned from here, so the message is unreferenced on every way out, whether it throws or
        // not.
        const Message call(made);
        const std::string match = "type='method_call',interface='" + interface + "'";
        // The string array must end with a null pointer.
        const char* matches[] = {match.c_str(), nullptr};
        Check(sd_bus_message_append_strv(call.get(), const_cast<char**>(matches)), "asking to monitor");
        Check(sd_bus_message_append(call.get(), "u", 0U), "asking to monitor");
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int result = sd_bus_call(bus_, call.get(), 0, &error, nullptr);
        // The bus's error name is preferred, and it is read before the error is freed. Without a
        // name, the negative result gives the errno text.
        const std::string why = sd_bus_error_is_set(&error) != 0 ? std::string(error.name) : std::strerror(-result);
        sd_bus_error_free(&error);
        if (result < 0) throw std::runtime_error("BecomeMonitor failed: " + why);
    } catch (...) {
        sd_bus_flush_close_unref(bus_);
        throw;
    }
}

BusMonitor::~BusMonitor() { sd_bus_flush_close_unref(bus_); }

std::optional<BusMonitor::Call> BusMonitor::Next(std::chrono::milliseconds limit) {
    // The deadline is fixed once, so time spent on skipped messages counts against the limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        sd_bus_message* processed = nullptr;
        const int result = sd_bus_process(bus_, &processed);
        Check(result, "reading the bus");
        const Message seen(processed);
        // Processing may yield no message, or messages of other kinds or interfaces; those are
        // dropped and released with seen.
        if (seen && sd_bus_message_is_method_call(seen.get(), interface_.c_str(), nullptr) > 0) {
            Call call{sd_bus_message_get_member(seen.get()), std::nullopt,
                      sd_bus_message_get_allow_interactive_authorization(seen.get()) > 0};
            int argument = 0;
            // sd-bus reads a boolean into an int. A first argument of another type, or none at
            // all, leaves argument empty.
            if (sd_bus_message_read(seen.get(), "b", &argument) > 0) call.argument = argument != 0;
            return call;
        }
        // A positive result means more may be queued, so the bus is processed again before any
        // wait.
        if (result > 0) continue;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        // sd_bus_wait takes microseconds; after it wakes on input or at the timeout, the loop
        // checks the deadline again.
        Check(sd_bus_wait(bus_, static_cast<std::uint64_t>(left.count())), "waiting on the bus");
    }
}

} // namespace vesperon::power::test
