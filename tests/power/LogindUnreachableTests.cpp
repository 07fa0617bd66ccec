// The Linux exit request where logind cannot be reached
// (LogindBindingFixture.h): a bus without logind, and no system bus at all.
#include "LogindBindingFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace vesperon::power::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A fresh directory under the system temporary path, removed with everything in it when the object
// goes.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vesperon-power.XXXXXX").string();
        // mkdtemp fills in the XXXXXX of the writable buffer with a unique name and creates the
        // directory, so the filled pattern becomes the path.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
        path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Not copyable, so no two objects remove the same directory.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST(LogindAbsent, TheRequestIsRefusedWithServiceUnknown) {
    // The system bus is the empty bus only until this scope ends; then it points back at the
    // mock's bus.
    const ScopedSystemBus elsewhere(EmptyBus());
    // Arming is not refused for it: the request's own refusal tells then.
    EXPECT_EQ(Ask(kShutdown).permission, ExitPermission::Allowed);
    EXPECT_EQ(Ask(kRestart).permission, ExitPermission::Allowed);
    const std::pair<std::uint32_t, const char*> cases[] = {
        {kShutdown, "The system refused to power off: "},
        {kRestart, "The system refused to restart: "},
    };
    // Each reason must name the service the request looked for and carry the bus's ServiceUnknown
    // error in parentheses.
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
    // Nothing listens at any of these: a socket path in a new empty directory, a path under a
    // directory that does not exist, and a string that is not a bus address.
    const std::string addresses[] = {
        "unix:path=" + (dir.path() / "no-bus-here").string(),
        "unix:path=/nonexistent-vesperon-dir/socket",
        "not-a-bus-address",
    };
    const std::pair<std::uint32_t, std::string> actions[] = {{kShutdown, "power off"}, {kRestart, "restart"}};
    for (const auto& address : addresses) {
        const ScopedSystemBus elsewhere(address);
        for (const auto& [flags, action] : actions) {
            // Arming still counts as allowed; only the request itself reports that the bus could
            // not be reached, with the cause after the last colon.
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
} // namespace vesperon::power::test
