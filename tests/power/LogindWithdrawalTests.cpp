// A request that waits for a password, given up because the program ends
// (LogindBindingFixture.h): the mock logind accepts it only late, as when
// the desktop's agent waits; Withdraw, from another thread, ends the
// request at once, its caller gone from the bus (which is what has polkit
// cancel the question), and nothing is requested again.
#include "LogindBindingFixture.h"

#include <gtest/gtest.h>

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vesperon::power::test {
namespace {

using Clock = std::chrono::steady_clock;

// Long enough that an answer waited for could not go unseen.
constexpr int kAnswerAfterSeconds = 6;

// The unique names of the connections on the private bus, as its daemon
// says (the mock itself is busy while it waits).
std::set<std::string> Connections() {
    sd_bus* opened = nullptr;
    if (sd_bus_new(&opened) < 0) throw std::runtime_error("cannot make a bus connection");
    const std::unique_ptr<sd_bus, decltype(&sd_bus_flush_close_unref)> bus(opened, &sd_bus_flush_close_unref);
    if (sd_bus_set_address(opened, PrivateBus().c_str()) < 0 || sd_bus_set_bus_client(opened, 1) < 0 ||
        sd_bus_start(opened) < 0) {
        throw std::runtime_error("cannot reach the private bus");
    }
    char** names = nullptr;
    if (sd_bus_list_names(opened, &names, nullptr) < 0) throw std::runtime_error("cannot list the bus's names");
    std::set<std::string> unique;
    const char* own = nullptr;
    sd_bus_get_unique_name(opened, &own);
    for (char** name = names; name != nullptr && *name != nullptr; ++name) {
        if (**name == ':' && (own == nullptr || std::string(*name) != own)) unique.insert(*name);
        std::free(*name);
    }
    std::free(names);
    return unique;
}

// The requests the mock has received, from its log: it writes a call there
// as the call arrives, before it waits.
int RequestsLogged(const char* method) {
    const char* log = std::getenv("VESPERON_MOCK_LOGIND_LOG");
    if (log == nullptr) throw std::runtime_error("VESPERON_MOCK_LOGIND_LOG is not set");
    std::ifstream lines(log);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(std::string(" ") + method + " ") != std::string::npos) ++count;
    }
    return count;
}

struct WithdrawalCase {
    std::uint32_t flags;
    const char* method;
    const char* expectedReason;
};

TEST_F(LogindBinding, AWithdrawnRequestEndsAtOnceAndItsCallerLeavesTheBus) {
    const WithdrawalCase cases[] = {
        {kShutdown, "PowerOff",
         "The request to power off was withdrawn: the program ended while the system waited for a password"},
        {kRestart, "Reboot",
         "The request to restart was withdrawn: the program ended while the system waited for a password"},
    };
    for (const auto& c : cases) {
        mock.AcceptLate(c.method, kAnswerAfterSeconds);
        const std::set<std::string> before = Connections();
        const int logged = RequestsLogged(c.method);
        NativeSystemExit system;
        auto request = std::async(std::launch::async, [&system, &c] {
            return system.RequestSystemExit(ExitFlags{c.flags}, Authorization::MayAskUser);
        });
        const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
        while (RequestsLogged(c.method) == logged && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(RequestsLogged(c.method), logged + 1) << c.method << " did not reach the mock";
        std::set<std::string> caller;
        for (const std::string& name : Connections()) {
            if (!before.contains(name)) caller.insert(name);
        }
        ASSERT_EQ(caller.size(), 1U) << "the request's connection is not on the bus";

        const Clock::time_point withdrawn = Clock::now();
        system.Withdraw();
        ASSERT_EQ(request.wait_for(std::chrono::seconds(kAnswerAfterSeconds - 1)), std::future_status::ready)
            << c.method << ": the withdrawn request waited for the system's answer";
        const ExitOutcome outcome = request.get();
        // Waited for, the answer would have been an acceptance.
        EXPECT_FALSE(outcome.accepted) << c.method;
        EXPECT_EQ(outcome.reason, c.expectedReason);
        EXPECT_FALSE(Connections().contains(*caller.begin())) << "the withdrawn request's caller is still on the bus";
        EXPECT_LT(Clock::now() - withdrawn, std::chrono::seconds(kAnswerAfterSeconds - 1));

        // Given up for good: a later request is not made.
        const ExitOutcome later = system.RequestSystemExit(ExitFlags{c.flags}, Authorization::MayAskUser);
        EXPECT_FALSE(later.accepted);
        EXPECT_EQ(later.reason, c.expectedReason);
        // Once the mock has answered the request nobody waits for any more.
        mock.Restore();
        EXPECT_EQ(RequestsLogged(c.method), logged + 1) << c.method << " was requested again";
        EXPECT_EQ(mock.Calls(), std::vector<std::string>{std::string(c.method) + "(true)"});
        mock.ClearCalls();
    }
}

} // namespace
} // namespace vesperon::power::test
