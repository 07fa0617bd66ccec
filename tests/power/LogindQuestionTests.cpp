// What the Linux binding asks logind at arming (LogindBindingFixture.h):
// whether the request will be allowed, each action its own question, and
// an answer that does not come at once.
#include "LogindBindingFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vesperon::power::test {
namespace {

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
// as if the system had said yes (the late answer here, a second late, would
// be "no"), and the question gives up well within that second. A loaded
// machine may hold one question up; one that waits for its answer is late
// every time, so the question is asked up to three times and must come
// back in time once.
TEST_F(LogindBinding, ALateAnswerCountsAsAllowedAndIsNotWaitedFor) {
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kBound{700};
    mock.AnswerLate("CanPowerOff", 1);
    std::string took;
    bool inTime = false;
    for (int attempt = 0; attempt < 3 && !inTime; ++attempt) {
        const Clock::time_point start = Clock::now();
        const ExitAllowance allowance = Ask(kShutdown);
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        EXPECT_EQ(allowance.permission, ExitPermission::Allowed);
        EXPECT_EQ(allowance.reason, "");
        took += std::to_string(tookMs.count()) + " ms ";
        inTime = tookMs < kBound;
        // The mock answers nobody else until its late answer is out.
        mock.ClearCalls();
    }
    EXPECT_TRUE(inTime) << "the question took " << took;
}

} // namespace
} // namespace vesperon::power::test
