#include "MockLogind.h"

#include <systemd/sd-bus.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace vesperon::power::test {
namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";
constexpr const char* kBusService = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";

struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

void Check(int result, const char* what) {
    if (result < 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(-result));
}

// A Python string literal for the mock's method code.
std::string PythonString(const std::string& text) {
    std::string literal = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'') literal += '\\';
        literal += c;
    }
    return literal + "'";
}

std::string ReadArgument(sd_bus_message* reply) {
    char type = 0;
    const char* contents = nullptr;
    Check(sd_bus_message_peek_type(reply, &type, &contents), "reading a call's argument");
    Check(sd_bus_message_enter_container(reply, 'v', contents), "reading a call's argument");
    std::string text;
    if (std::strcmp(contents, "b") == 0) {
        int value = 0;
        Check(sd_bus_message_read(reply, "b", &value), "reading a boolean argument");
        text = value != 0 ? "true" : "false";
    } else {
        Check(sd_bus_message_skip(reply, contents), "skipping an argument");
        text = std::string("<") + contents + ">";
    }
    Check(sd_bus_message_exit_container(reply), "reading a call's argument");
    return text;
}

} // namespace

MockLogind::MockLogind(const std::string& address) {
    Check(sd_bus_new(&bus_), "creating a bus connection");
    Check(sd_bus_set_address(bus_, address.c_str()), "setting the bus address");
    Check(sd_bus_set_bus_client(bus_, 1), "making a bus client");
    const int started = sd_bus_start(bus_);
    if (started < 0) {
        sd_bus_unref(bus_);
        bus_ = nullptr;
        Check(started, ("connecting to " + address).c_str());
    }
}

MockLogind::~MockLogind() { sd_bus_flush_close_unref(bus_); }

sd_bus_message* MockLogind::Call(const char* member, const char* types, ...) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    va_list arguments;
    va_start(arguments, types);
    const int result =
        sd_bus_call_methodv(bus_, kService, kPath, kMockInterface, member, &error, &reply, types, arguments);
    va_end(arguments);
    if (result < 0) {
        const std::string why = sd_bus_error_is_set(&error) != 0
                                    ? std::string(error.message ? error.message : "") + " (" + error.name + ")"
                                    : std::strerror(-result);
        sd_bus_error_free(&error);
        throw std::runtime_error(std::string(kMockInterface) + "." + member + " failed: " + why);
    }
    return reply;
}

std::vector<std::string> MockLogind::Calls() {
    const Message reply(Call("GetCalls", ""));
    sd_bus_message* m = reply.get();
    std::vector<std::string> calls;
    Check(sd_bus_message_enter_container(m, 'a', "(tsav)"), "reading the calls");
    for (;;) {
        const int entered = sd_bus_message_enter_container(m, 'r', "tsav");
        Check(entered, "reading a call");
        if (entered == 0) break;
        std::uint64_t time = 0;
        const char* name = nullptr;
        Check(sd_bus_message_read(m, "ts", &time, &name), "reading a call");
        std::string call = std::string(name) + "(";
        Check(sd_bus_message_enter_container(m, 'a', "v"), "reading a call's arguments");
        for (bool first = true; sd_bus_message_at_end(m, 0) == 0; first = false) {
            if (!first) call += ", ";
            call += ReadArgument(m);
        }
        Check(sd_bus_message_exit_container(m), "reading a call's arguments");
        Check(sd_bus_message_exit_container(m), "reading a call");
        calls.push_back(call + ")");
    }
    Check(sd_bus_message_exit_container(m), "reading the calls");
    return calls;
}

void MockLogind::ClearCalls() { const Message reply(Call("ClearCalls", "")); }

void MockLogind::Refuse(const std::string& method, const std::string& errorName, const std::string& message) {
    const std::string code =
        "raise dbus.exceptions.DBusException(" + PythonString(message) + ", name=" + PythonString(errorName) + ")";
    const Message reply(Call("AddMethod", "sssss", kManager, method.c_str(), "b", "", code.c_str()));
}

void MockLogind::Answer(const std::string& question, const std::string& answer) {
    const std::string code = "ret = " + PythonString(answer);
    const Message reply(Call("AddMethod", "sssss", kManager, question.c_str(), "", "s", code.c_str()));
}

void MockLogind::AnswerLate(const std::string& question, int seconds) {
    const std::string code = "__import__('time').sleep(" + std::to_string(seconds) + ")\nret = 'no'";
    const Message reply(Call("AddMethod", "sssss", kManager, question.c_str(), "", "s", code.c_str()));
}

void MockLogind::AcceptLate(const std::string& method, int seconds) {
    const std::string code = "__import__('time').sleep(" + std::to_string(seconds) + ")";
    const Message reply(Call("AddMethod", "sssss", kManager, method.c_str(), "b", "", code.c_str()));
}

void MockLogind::Restore() {
    for (const char* method : {"PowerOff", "Reboot"}) {
        const Message reply(Call("AddMethod", "sssss", kManager, method, "b", "", ""));
    }
    for (const char* question : {"CanPowerOff", "CanReboot"}) Answer(question, "yes");
}

namespace {

// Empty when the bus at this address has no logind, neither running nor
// to be started on demand; otherwise why not.
std::string WhyNotWithoutLogind(const std::string& address) {
    sd_bus* opened = nullptr;
    Check(sd_bus_new(&opened), "creating a bus connection");
    const std::unique_ptr<sd_bus, decltype(&sd_bus_flush_close_unref)> bus(opened, &sd_bus_flush_close_unref);
    Check(sd_bus_set_address(bus.get(), address.c_str()), "setting the bus address");
    Check(sd_bus_set_bus_client(bus.get(), 1), "making a bus client");
    Check(sd_bus_start(bus.get()), ("connecting to " + address).c_str());
    const auto askTheBus = [&bus](const char* member, const char* types, const char* argument) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const int result = argument != nullptr
                               ? sd_bus_call_method(bus.get(), kBusService, kBusPath, kBusService, member, &error,
                                                    &reply, types, argument)
                               : sd_bus_call_method(bus.get(), kBusService, kBusPath, kBusService, member, &error,
                                                    &reply, types);
        const std::string why = sd_bus_error_is_set(&error) != 0 ? std::string(error.name) : std::strerror(-result);
        sd_bus_error_free(&error);
        if (result < 0) throw std::runtime_error(std::string(member) + " failed: " + why);
        return Message(reply);
    };

    const Message owner = askTheBus("NameHasOwner", "s", kService);
    int owned = 0;
    Check(sd_bus_message_read(owner.get(), "b", &owned), "reading who owns logind's name");
    if (owned != 0) return std::string(kService) + " is running there";

    const Message activatable = askTheBus("ListActivatableNames", "", nullptr);
    char** names = nullptr;
    Check(sd_bus_message_read_strv(activatable.get(), &names), "reading the names the bus can start");
    bool startable = false;
    for (char** name = names; name != nullptr && *name != nullptr; ++name) {
        startable = startable || std::strcmp(*name, kService) == 0;
        std::free(*name);
    }
    std::free(names);
    return startable ? std::string(kService) + " would be started there on demand" : std::string();
}

} // namespace

std::string WhyNotOnAPrivateBusWithMockLogind() {
    const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const char* privateBus = std::getenv("VESPERON_PRIVATE_SYSTEM_BUS");
    if (bus == nullptr || *bus == '\0') {
        return "DBUS_SYSTEM_BUS_ADDRESS is not set, so the power binding would reach the real system bus";
    }
    if (privateBus == nullptr || *privateBus == '\0') {
        return "VESPERON_PRIVATE_SYSTEM_BUS is not set, so nothing says the system bus is a private one";
    }
    const std::string address = bus;
    if (address != privateBus) {
        return "DBUS_SYSTEM_BUS_ADDRESS (" + address + ") is not the private bus VESPERON_PRIVATE_SYSTEM_BUS (" +
               privateBus + ")";
    }
    if (address.find("/run/dbus/system_bus_socket") != std::string::npos) {
        return "DBUS_SYSTEM_BUS_ADDRESS is the real system bus";
    }
    // Real logind has no mock interface, so this call cannot change anything.
    try {
        MockLogind mock(address);
        mock.Calls();
    } catch (const std::exception& error) {
        return "org.freedesktop.login1 on " + address + " is not a dbusmock: " + error.what();
    }
    // Some tests point the binding at this bus: it must have no logind.
    const char* emptyBus = std::getenv("VESPERON_EMPTY_BUS");
    if (emptyBus == nullptr || *emptyBus == '\0') {
        return "VESPERON_EMPTY_BUS is not set, so there is no bus without logind to point the binding at";
    }
    const std::string empty = emptyBus;
    if (empty == address || empty.find("/run/dbus/system_bus_socket") != std::string::npos) {
        return "VESPERON_EMPTY_BUS (" + empty + ") is not a second private bus";
    }
    try {
        const std::string why = WhyNotWithoutLogind(empty);
        if (!why.empty()) return "VESPERON_EMPTY_BUS (" + empty + ") is not empty: " + why;
    } catch (const std::exception& error) {
        return "VESPERON_EMPTY_BUS (" + empty + ") cannot be checked: " + error.what();
    }
    return {};
}

} // namespace vesperon::power::test
