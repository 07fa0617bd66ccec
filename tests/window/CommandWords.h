#pragma once

// Commands for the window tests, written as a user types them.
#include "CommandLine.h"
#include "Commands.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string_view>
#include <variant>
#include <vector>

namespace vesperon {

inline void PrintTo(const CommandAnswer& answer, std::ostream* out) {
    *out << "exit " << answer.code.value << ", out '" << answer.output << "', err '" << answer.error << "'";
}

namespace testing {

inline cli::CommandLine LineOf(std::initializer_list<std::string_view> words) {
    const std::vector<std::string_view> arguments(words);
    return cli::ParseCommandLine(arguments);
}

inline cli::Command CommandOf(std::initializer_list<std::string_view> words) {
    const cli::CommandLine line = LineOf(words);
    EXPECT_TRUE(std::holds_alternative<cli::Command>(line)) << "not a command";
    return std::holds_alternative<cli::Command>(line) ? std::get<cli::Command>(line) : cli::Command{cli::Status{}};
}

} // namespace testing
} // namespace vesperon
