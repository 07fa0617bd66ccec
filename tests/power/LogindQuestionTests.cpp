// What the Linux binding asks logind at arming (LogindBindingFixture.h):
// whether the request will be allowed, each action its own question, and
// an answer that does not come at once.
#include "LogindBindingFixture.h"

#include <gtest/gtest.h>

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
// as if the system had said yes (the late answer here would be "no").
TEST_F(LogindBinding, ALateAnswerCountsAsAllowed) {
    mock.AnswerLate("CanPowerOff", 2);
    const ExitAllowance allowance = Ask(kShutdown);
    EXPECT_EQ(allowance.permission, ExitPermission::Allowed);
    EXPECT_EQ(allowance.reason, "");
}

} // namespace
} // namespace vesperon::power::test
