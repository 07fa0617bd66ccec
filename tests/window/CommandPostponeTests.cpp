// "--postpone" carried out by the window: what the countdown's Postpone
// does, with the same limit in the same words (as the answer, not in a
// box), and nothing when nothing is armed; and a wait for a quiet machine
// is never carried out by the window.
#include "CommandWords.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace vesperon {
namespace {

using testing::CommandOf;
using testing::FormFixture;
using testing::kMinute;
using testing::kSecond;

struct Postponed : testing::Window {
    CommandAnswer Run(std::initializer_list<std::string_view> words) { return form().Carry(CommandOf(words)); }
};

// The same arming, postponed by the command in one window and by the
// countdown's button in another, leaves the two alike.
TEST_F(Postponed, DoesWhatTheCountdownsPostponeDoes) {
    struct Case {
        const char* what;
        std::initializer_list<std::string_view> arming;
        std::int64_t thenMs;
        const char* answer;
    };
    const Case cases[] = {
        {"in the last minute", {"--in", "0:0:50"}, 20 * kSecond, "Shutdown at 2008-01-13 12:10:50 (in 0:10:30)"},
        {"long before it", {"--restart", "--in", "2h"}, kMinute, "Restart at 2008-01-13 14:10:00 (in 2:9:0)"},
        {"a chosen time", {"--at", "12:30"}, 0, "Shutdown at 2008-01-13 12:40:00 (in 0:39:59)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture byCommand(testing::At(testing::kDay + 100, 12, 0, 0, 750));
        FormFixture byButton(testing::At(testing::kDay + 100, 12, 0, 0, 750));
        for (FormFixture* run : {&byCommand, &byButton}) {
            ASSERT_EQ(run->form->Carry(CommandOf(c.arming)).code, cli::kExitDone);
            run->time.Advance(c.thenMs);
        }
        const CommandAnswer answer = byCommand.form->Carry(cli::Postpone{});
        byButton.form->Input(byButton.form->PostponeButton, user::Click{});
        EXPECT_EQ(answer, (CommandAnswer{cli::kExitDone, c.answer, {}}));
        EXPECT_EQ(answer, byButton.form->Carry(cli::Status{}));
        EXPECT_EQ(byCommand.form->CountdownWindow.Visible(), byButton.form->CountdownWindow.Visible());
        EXPECT_FALSE(byCommand.form->CountdownWindow.Visible());
        EXPECT_EQ(byCommand.form->TrayIcon1.Hint(), byButton.form->TrayIcon1.Hint());
        EXPECT_TRUE(byCommand.dialogs.messages.empty());
        // The action comes when the answer says, not before.
        byCommand.time.Advance(10 * kMinute + c.thenMs - kSecond);
        EXPECT_TRUE(byCommand.power.requests.empty());
    }
}

TEST_F(Postponed, NothingArmedIsSaidWithItsOwnCodeAndChangesNothing) {
    EXPECT_EQ(Run({"--postpone"}), (CommandAnswer{cli::kExitNothingArmed, "Nothing to postpone: Not Active", {}}));
    Run({"--in", "0:0:30"});
    Run({"--cancel"});
    EXPECT_EQ(Run({"--postpone"}).code, cli::kExitNothingArmed);
    EXPECT_FALSE(Armed());
    EXPECT_EQ(Status(), "Not Active");
    EXPECT_TRUE(fx.dialogs.messages.empty());
}

// Past the longest wait the window's Postpone says so in a box; the
// command says the same words as its refusal, and the arming stays.
TEST_F(Postponed, PastTheLongestWaitItIsRefusedInTheWindowsWordsAndTheArmingStays) {
    const CommandAnswer armed = Run({"--in", "1193:0:0"});
    ASSERT_EQ(armed.code, cli::kExitDone);
    const CommandAnswer refused = Run({"--postpone"});
    EXPECT_EQ(refused.code, cli::kExitRefused);
    EXPECT_EQ(refused.error, kPostponeTooFar);
    EXPECT_EQ(refused.error,
              "The action cannot be postponed: 10 minutes more would pass the longest time the timer can wait (49 "
              "days).");
    EXPECT_TRUE(fx.dialogs.messages.empty());
    EXPECT_EQ(form().Carry(cli::Status{}), armed);
    form().Input(form().PostponeButton, user::Click{});
    EXPECT_EQ(fx.dialogs.messages, std::vector<std::string>{std::string(kPostponeTooFar)});
}

TEST_F(Postponed, AWaitForAQuietMachineIsNeverCarriedOutByTheWindow) {
    const CommandAnswer answer = Run({"--after-quiet", "network", "--in", "0:0:30"});
    EXPECT_EQ(answer.code, cli::kExitRefused);
    EXPECT_EQ(answer.error, "--after-quiet is carried out by the command itself");
    EXPECT_FALSE(Armed());
}

} // namespace
} // namespace vesperon
