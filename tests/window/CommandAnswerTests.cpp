// What a start says by itself, with no running window: its version and
// help, a refusal of its arguments, what it hands over, and the answers
// when no program runs.
#include "CommandHelp.h"
#include "CommandWords.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <variant>

namespace vesperon {
namespace {

using testing::CommandOf;
using testing::LineOf;

TEST(CommandAnswers, WhatAStartSaysWithoutTheRunningWindow) {
    const auto atOnce = [](std::initializer_list<std::string_view> words) {
        return AnswerAtOnce(LineOf(words), "2.1.1.2");
    };
    EXPECT_EQ(atOnce({"--version"}), (CommandAnswer{cli::kExitDone, "Vesperon 2.1.1.2", {}}));
    EXPECT_EQ(atOnce({"--help"})->output, cli::HelpText());
    EXPECT_EQ(atOnce({"/?"})->output, cli::HelpText());
    const auto refused = atOnce({"--in", "5x"});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, cli::kExitRefused);
    EXPECT_EQ(refused->error, "'5x' is not a duration: '5' is followed by 'x', not by a unit (h, m or s)");
    EXPECT_TRUE(refused->output.empty());
    EXPECT_FALSE(atOnce({"--in", "5m"}));
    EXPECT_FALSE(atOnce({}));

    // No arguments is "show the window"; anything else goes as it is.
    EXPECT_TRUE(std::holds_alternative<cli::Show>(HandedOver(LineOf({}))));
    EXPECT_EQ(HandedOver(LineOf({"--cancel"})), cli::Command{cli::Cancel{}});

    // No program runs: nothing is armed, and only an arming or --show starts one.
    EXPECT_EQ(AnswerWithoutProgram(cli::Status{}), (CommandAnswer{cli::kExitNothingArmed, "Not Active", {}}));
    EXPECT_EQ(AnswerWithoutProgram(cli::Cancel{}), (CommandAnswer{cli::kExitDone, "Nothing to cancel: Not Active", {}}));
    EXPECT_EQ(AnswerWithoutProgram(cli::Postpone{}),
              (CommandAnswer{cli::kExitNothingArmed, "Nothing to postpone: Not Active", {}}));
    EXPECT_FALSE(AnswerWithoutProgram(cli::Show{}));
    EXPECT_FALSE(AnswerWithoutProgram(CommandOf({"--in", "1m"})));
}

} // namespace
} // namespace vesperon
