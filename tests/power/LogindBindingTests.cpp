// The Linux exit request against python-dbusmock's logind on a private
// system bus (LogindBindingFixture.h): the call each request makes (and its
// header flag, as a monitor on the bus sees it), the flags it refuses
// without asking, the system's refusals, and a connection
// of its own for each request.
#include "BusMonitor.h"
#include "LogindBindingFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vesperon::power::test {
namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

struct ActionCase {
    std::uint32_t flags;
    std::string expectedCall;
};

TEST_F(LogindBinding, EachActionIsExactlyOneNonInteractiveRequest) {
    // Each order, so neither action is only ever seen after the other: the
    // first order asks for a restart before anything else.
    const std::vector<ActionCase> orders[] = {
        {{0x06, "Reboot(false)"}, {0x0C, "PowerOff(false)"}},
        {{0x0C, "PowerOff(false)"}, {0x06, "Reboot(false)"}},
    };
    for (const auto& order : orders) {
        for (const auto& c : order) {
            mock.ClearCalls();
            const ExitOutcome result = Request(c.flags);
            EXPECT_TRUE(result.accepted) << c.expectedCall << ": " << result.reason;
            EXPECT_EQ(result.reason, "") << c.expectedCall;
            EXPECT_EQ(mock.Calls(), std::vector<std::string>{c.expectedCall});
        }
    }
}

TEST_F(LogindBinding, TheWindowsRequestsAreTheSystemsFlags) {
    // What the window sends is what this binding maps: the names the
    // program gives its two requests have the numbers the system knows.
    const std::pair<ExitFlags, const char*> cases[] = {{kRestartFlags, "Reboot(false)"}, {kShutdownFlags, "PowerOff(false)"}};
    for (const auto& [flags, call] : cases) {
        mock.ClearCalls();
        NativeSystemExit system;
        EXPECT_TRUE(system.RequestSystemExit(flags, Authorization::AsAllowed).accepted) << call;
        EXPECT_EQ(mock.Calls(), std::vector<std::string>{call});
    }
}

// Only a request that logind said at arming would ask for a password is
// made so that it may: any other is answered at once.
TEST_F(LogindBinding, ARequestLetsThePasswordBeAskedOnlyWhenArmedSo) {
    const std::tuple<std::uint32_t, Authorization, const char*> cases[] = {
        {kShutdown, Authorization::MayAskUser, "PowerOff(true)"},
        {kRestart, Authorization::MayAskUser, "Reboot(true)"},
        {kShutdown, Authorization::AsAllowed, "PowerOff(false)"},
        {kRestart, Authorization::AsAllowed, "Reboot(false)"},
    };
    for (const auto& [flags, authorization, call] : cases) {
        mock.ClearCalls();
        const ExitOutcome result = Request(flags, authorization);
        EXPECT_TRUE(result.accepted) << call << ": " << result.reason;
        EXPECT_EQ(mock.Calls(), std::vector<std::string>{call});
    }
}

// The password may be asked only where the message itself says so: its
// header flag, read on the bus, goes with the argument, and never on a
// request made as allowed or on a question at arming.
TEST_F(LogindBinding, OnlyARequestThatMayAskCarriesTheInteractiveFlag) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* member;
        std::optional<bool> argument;
        bool flag;
    };
    const Case cases[] = {
        {"shut down, may ask", [] { Request(kShutdown, Authorization::MayAskUser); }, "PowerOff", true, true},
        {"shut down, as allowed", [] { Request(kShutdown, Authorization::AsAllowed); }, "PowerOff", false, false},
        {"restart, may ask", [] { Request(kRestart, Authorization::MayAskUser); }, "Reboot", true, true},
        {"restart, as allowed", [] { Request(kRestart, Authorization::AsAllowed); }, "Reboot", false, false},
        {"the question for shutting down", [] { Ask(kShutdown); }, "CanPowerOff", std::nullopt, false},
        {"the question for restarting", [] { Ask(kRestart); }, "CanReboot", std::nullopt, false},
    };
    BusMonitor monitor(PrivateBus(), "org.freedesktop.login1.Manager");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const std::optional<BusMonitor::Call> seen = monitor.Next(std::chrono::seconds(10));
        ASSERT_TRUE(seen.has_value()) << "no call seen on the bus";
        EXPECT_EQ(seen->member, c.member);
        EXPECT_EQ(seen->argument, c.argument);
        EXPECT_EQ(seen->allowsInteractiveAuthorization, c.flag);
    }
}

TEST_F(LogindBinding, OtherFlagsAreRefusedWithoutAskingTheSystem) {
    // Power off, reboot or force alone; all three; shut down with another bit.
    const std::uint32_t cases[] = {0x00, 0x08, 0x02, 0x04, 0x01, 0x05, 0x0E, 0x1C, 0x8000000C};
    for (const std::uint32_t flags : cases) {
        const ExitOutcome result = Request(flags);
        EXPECT_FALSE(result.accepted) << flags;
        EXPECT_THAT(result.reason, StartsWith("The system has no exit request for the flags 0x")) << flags;
    }
    EXPECT_THAT(mock.Calls(), IsEmpty());
    EXPECT_EQ(Request(0x8000000C).reason,
              "The system has no exit request for the flags 0x8000000C");
}

struct RefusalCase {
    std::uint32_t flags;
    const char* method;
    const char* errorName;
    const char* message;
    const char* expectedReason;
};

TEST_F(LogindBinding, ARefusalGivesTheSystemsReason) {
    const RefusalCase cases[] = {
        {kShutdown, "PowerOff", "org.freedesktop.DBus.Error.AccessDenied", "Access denied",
         "The system refused to power off: Access denied (org.freedesktop.DBus.Error.AccessDenied)"},
        {kShutdown, "PowerOff", "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
         "Interactive authentication required.",
         "The system refused to power off: Interactive authentication required. "
         "(org.freedesktop.DBus.Error.InteractiveAuthorizationRequired)"},
        {kRestart, "Reboot", "org.freedesktop.login1.BlockedByInhibitorLock",
         "Operation inhibited by \"backup\" (PID 4242 \"backupd\", user root), reason is \"Copying\".",
         "The system refused to restart: Operation inhibited by \"backup\" (PID 4242 \"backupd\", user root), "
         "reason is \"Copying\". (org.freedesktop.login1.BlockedByInhibitorLock)"},
        {kRestart, "Reboot", "org.freedesktop.login1.OperationInProgress",
         "There's already a shutdown or sleep operation in progress",
         "The system refused to restart: There's already a shutdown or sleep operation in progress "
         "(org.freedesktop.login1.OperationInProgress)"},
        {kShutdown, "PowerOff", "org.freedesktop.login1.OperationInProgress",
         "There's already a shutdown or sleep operation in progress",
         "The system refused to power off: There's already a shutdown or sleep operation in progress "
         "(org.freedesktop.login1.OperationInProgress)"},
    };
    for (const auto& c : cases) {
        mock.Refuse(c.method, c.errorName, c.message);
        mock.ClearCalls();
        const ExitOutcome result = Request(c.flags);
        EXPECT_FALSE(result.accepted) << c.errorName;
        EXPECT_EQ(result.reason, c.expectedReason);
        // Asked once, not retried.
        EXPECT_EQ(mock.Calls(), std::vector<std::string>{std::string(c.method) + "(false)"}) << c.errorName;
        mock.Restore();
    }
}

TEST_F(LogindBinding, ARefusedActionLeavesTheOtherOneWorking) {
    mock.Refuse("PowerOff", "org.freedesktop.DBus.Error.AccessDenied", "Access denied");
    EXPECT_FALSE(Request(kShutdown).accepted);
    const ExitOutcome restart = Request(kRestart);
    EXPECT_TRUE(restart.accepted) << restart.reason;
    EXPECT_EQ(restart.reason, "");
    EXPECT_EQ(mock.Calls(), (std::vector<std::string>{"PowerOff(false)", "Reboot(false)"}));
}

TEST_F(LogindBinding, EachRequestConnectsAfreshAndLetsGo) {
    // A connection kept from an earlier request would still reach the mock
    // here, and an unreleased one would leave a descriptor behind.
    const std::size_t before = OpenDescriptors();
    EXPECT_TRUE(Request(kShutdown).accepted);
    {
        const ScopedSystemBus elsewhere(EmptyBus());
        EXPECT_FALSE(Request(kShutdown).accepted);
    }
    EXPECT_TRUE(Request(kRestart).accepted);
    for (int i = 0; i < 5; ++i) Request(kShutdown);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(mock.Calls().size(), 7u);
}

} // namespace
} // namespace vesperon::power::test
