#pragma once

// What the tests of the logind binding share: the window's two requests as
// numbers, a request and a question made as the window makes them, the
// buses of with_mock_logind.py (the mock's and the empty one), and the
// mock logind set back after each test.
#include "MockLogind.h"
#include "NativeSystemExit.h"
#include "Win32ExitRequest.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace vesperon::power::test {

// The window's two requests as the numbers themselves (ExitWindowsEx's
// EWX_POWEROFF | EWX_FORCE and EWX_REBOOT | EWX_FORCE), not as the program
// names them: a name given the wrong value must not go unseen here.
constexpr std::uint32_t kShutdown = 0x0C;
constexpr std::uint32_t kRestart = 0x06;

inline ExitOutcome Request(std::uint32_t flags, Authorization authorization = Authorization::AsAllowed) {
    NativeSystemExit system;
    return system.RequestSystemExit(ExitFlags{flags}, authorization);
}

inline ExitAllowance Ask(std::uint32_t flags) {
    NativeSystemExit system;
    return system.Permission(ExitFlags{flags});
}

inline std::string PrivateBus() {
    const char* address = std::getenv("VESPERON_PRIVATE_SYSTEM_BUS");
    return address != nullptr ? address : "";
}

// Points the binding at another bus for one test, then back.
class ScopedSystemBus {
public:
    explicit ScopedSystemBus(const std::string& address) { setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1); }
    ~ScopedSystemBus() { setenv("DBUS_SYSTEM_BUS_ADDRESS", PrivateBus().c_str(), 1); }
    ScopedSystemBus(const ScopedSystemBus&) = delete;
    ScopedSystemBus& operator=(const ScopedSystemBus&) = delete;
};

// The harness's second private bus, with nothing on it: a system without
// logind. main() has checked it is one.
inline std::string EmptyBus() {
    const char* address = std::getenv("VESPERON_EMPTY_BUS");
    return address != nullptr ? address : "";
}

class LogindBinding : public ::testing::Test {
protected:
    void SetUp() override { mock.ClearCalls(); }
    void TearDown() override {
        mock.Restore();
        mock.ClearCalls();
    }
    MockLogind mock{PrivateBus()};
};

} // namespace vesperon::power::test
