// The help the command prints: a line for each option the grammar takes.
#include "CommandHelp.h"
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vesperon::cli {
namespace {

// The help has one line for each option, and names only options the
// grammar takes.
TEST(CommandHelp, TheHelpHasALineForEachOption) {
    const std::string help = HelpText();
    std::vector<std::string> optionLines;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        // An option's line is indented by exactly two spaces and starts with "--"; text indented
        // further, or not at all, is not counted.
        const std::size_t start = line.find_first_not_of(' ');
        if (start == 2 && (line.compare(2, 2, "--") == 0)) optionLines.push_back(line.substr(2));
    }
    const std::vector<std::string> options = {"--shutdown", "--restart", "--in",     "--at",
                                              "--after-exit", "--after-quiet", "--below", "--for",
                                              "--cancel",   "--status",  "--postpone", "--show",
                                              "--help",     "--version"};
    // This stops before the per-option checks when the counts differ, because the help then has a
    // line this list does not name, or lacks one.
    ASSERT_EQ(optionLines.size(), options.size()) << help;
    for (const std::string& option : options) {
        const auto count = std::ranges::count_if(optionLines, [&option](const std::string& line) {
            // The name must be followed by a space or a comma, so a line is not counted for an
            // option whose name merely begins it.
            return line.starts_with(option + " ") || line.starts_with(option + ",");
        });
        EXPECT_EQ(count, 1) << option << "\n" << help;
        const std::string_view word = option;
        // The option alone may still be refused, as --in is without a duration, but never as
        // unknown.
        const CommandLine parsed = ParseCommandLine(std::span(&word, 1));
        if (const auto* error = std::get_if<UsageError>(&parsed)) {
            EXPECT_FALSE(error->reason.starts_with("unknown option")) << error->reason;
        }
    }
    EXPECT_NE(help.find("--help, /?"), std::string::npos) << help;
}

} // namespace
} // namespace vesperon::cli
