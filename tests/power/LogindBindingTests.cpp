// The Linux exit request against python-dbusmock's logind on a private
// system bus. Run only through tests/support/with_mock_logind.py
// --empty-bus: main() refuses to start the tests on any other bus.
#include "MockLogind.h"
#include "NativeSystemExit.h"
#include "Win32ExitRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vesperon::power {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using test::MockLogind;

// The window's two requests as the numbers themselves (ExitWindowsEx's
// EWX_POWEROFF | EWX_FORCE and EWX_REBOOT | EWX_FORCE), not as the program
// names them: a name given the wrong value must not go unseen here.
constexpr std::uint32_t kShutdown = 0x0C;
constexpr std::uint32_t kRestart = 0x06;

ExitOutcome Request(std::uint32_t flags, Authorization authorization = Authorization::AsAllowed) {
    NativeSystemExit system;
    return system.RequestSystemExit(ExitFlags{flags}, authorization);
}

ExitAllowance Ask(std::uint32_t flags) {
    NativeSystemExit system;
    return system.Permission(ExitFlags{flags});
}

std::string PrivateBus() {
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

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vesperon-power.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The harness's second private bus, with nothing on it: a system without
// logind. main() has checked it is one.
std::string EmptyBus() {
    const char* address = std::getenv("VESPERON_EMPTY_BUS");
    return address != nullptr ? address : "";
}

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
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

struct QuestionCase {
    std::uint32_t flags;
    const char* question;
    const char* answer;
    ExitPermission expected;
    const char* expectedReason;
};

// Asked at arming: what logind will answer the request at the moment. A
// refusal says why, in words the window shows as they are.
TEST_F(LogindBinding, ArmingAsksWhetherTheRequestWillBeAllowed) {
    const QuestionCase cases[] = {
        {kShutdown, "CanPowerOff", "yes", ExitPermission::Allowed, ""},
        {kRestart, "CanReboot", "yes", ExitPermission::Allowed, ""},
        {kShutdown, "CanPowerOff", "challenge", ExitPermission::AsksPassword, ""},
        {kRestart, "CanReboot", "challenge", ExitPermission::AsksPassword, ""},
        {kShutdown, "CanPowerOff", "no", ExitPermission::Refused,
         "The system does not allow you to shut down this computer: logind answers \"no\" to CanPowerOff"},
        {kRestart, "CanReboot", "no", ExitPermission::Refused,
         "The system does not allow you to restart this computer: logind answers \"no\" to CanReboot"},
        {kShutdown, "CanPowerOff", "na", ExitPermission::Refused,
         "Shutting down is not available on this computer: logind answers \"na\" to CanPowerOff"},
        {kRestart, "CanReboot", "na", ExitPermission::Refused,
         "Restarting is not available on this computer: logind answers \"na\" to CanReboot"},
        // An answer logind may add later is no reason to refuse.
        {kShutdown, "CanPowerOff", "maybe-later", ExitPermission::Allowed, ""},
    };
    for (const auto& c : cases) {
        mock.Restore();
        mock.Answer(c.question, c.answer);
        mock.ClearCalls();
        const ExitAllowance allowance = Ask(c.flags);
        EXPECT_EQ(allowance.permission, c.expected) << c.question << " " << c.answer;
        EXPECT_EQ(allowance.reason, c.expectedReason) << c.question << " " << c.answer;
        // The question alone: nothing is requested.
        EXPECT_EQ(mock.Calls(), std::vector<std::string>{std::string(c.question) + "()"});
    }
    // Each action is asked its own question.
    mock.Restore();
    mock.Answer("CanReboot", "no");
    EXPECT_EQ(Ask(kShutdown).permission, ExitPermission::Allowed);
    EXPECT_EQ(Ask(kRestart).permission, ExitPermission::Refused);
}

// An answer that does not come at once is not waited for: Activate goes on
// as if the system had said yes (the late answer here would be "no").
TEST_F(LogindBinding, ALateAnswerCountsAsAllowed) {
    mock.AnswerLate("CanPowerOff", 2);
    const ExitAllowance allowance = Ask(kShutdown);
    EXPECT_EQ(allowance.permission, ExitPermission::Allowed);
    EXPECT_EQ(allowance.reason, "");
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

TEST(LogindAbsent, TheRequestIsRefusedWithServiceUnknown) {
    const ScopedSystemBus elsewhere(EmptyBus());
    // Arming is not refused for it: the request's own refusal tells then.
    EXPECT_EQ(Ask(kShutdown).permission, ExitPermission::Allowed);
    EXPECT_EQ(Ask(kRestart).permission, ExitPermission::Allowed);
    const std::pair<std::uint32_t, const char*> cases[] = {
        {kShutdown, "The system refused to power off: "},
        {kRestart, "The system refused to restart: "},
    };
    for (const auto& [flags, start] : cases) {
        const ExitOutcome result = Request(flags);
        EXPECT_FALSE(result.accepted);
        EXPECT_THAT(result.reason, StartsWith(start));
        EXPECT_THAT(result.reason, HasSubstr("org.freedesktop.login1"));
        EXPECT_THAT(result.reason, HasSubstr("(org.freedesktop.DBus.Error.ServiceUnknown)"));
    }
}

TEST(NoSystemBus, TheRequestFailsWithAReason) {
    const TempDir dir;
    const std::string addresses[] = {
        "unix:path=" + (dir.path() / "no-bus-here").string(),
        "unix:path=/nonexistent-vesperon-dir/socket",
        "not-a-bus-address",
    };
    const std::pair<std::uint32_t, std::string> actions[] = {{kShutdown, "power off"}, {kRestart, "restart"}};
    for (const auto& address : addresses) {
        const ScopedSystemBus elsewhere(address);
        for (const auto& [flags, action] : actions) {
            EXPECT_EQ(Ask(flags).permission, ExitPermission::Allowed) << address;
            const ExitOutcome result = Request(flags);
            EXPECT_FALSE(result.accepted) << address;
            const std::string start = "The system could not be asked to " + action + ": no connection to the system bus: ";
            EXPECT_THAT(result.reason, StartsWith(start)) << address;
            EXPECT_GT(result.reason.size(), start.size()) << "no reason after the colon for " << address;
        }
    }
}

} // namespace
} // namespace vesperon::power

int main(int argc, char** argv) {
    // Before anything can reach a bus: a test here asks logind to power off.
    const std::string why = vesperon::power::test::WhyNotOnAPrivateBusWithMockLogind();
    if (!why.empty()) {
        std::fprintf(stderr,
                     "%s: refusing to run: %s.\n"
                     "Run it as: /usr/bin/python3 tests/support/with_mock_logind.py --empty-bus %s\n",
                     argv[0], why.c_str(), argv[0]);
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
