// The text of an error as the program reports it.
#include "Error.h"

#include <gtest/gtest.h>

#include <utility>

namespace vesperon {
namespace {

// The cases sit on both sides of the full stop in ASCII order. '!', a blank and '-' sort before
// '.', and '/' comes just after it, so only '/', a digit or a letter gains a stop. An empty
// message stays empty.
TEST(ErrorReportText, AppendsAFullStopOnlyWhenTheLastCharacterSortsAfterIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"'' is not a valid integer value", "'' is not a valid integer value."},
        {"Not enough timers available", "Not enough timers available."},
        {"Only AlphaNumerical input!", "Only AlphaNumerical input!"},
        {"Already a sentence.", "Already a sentence."},
        {"Ends in a blank ", "Ends in a blank "},
        {"Ends in a dash -", "Ends in a dash -"},
        {"Ends in a slash /", "Ends in a slash /."},
        {"Ends in a digit 0", "Ends in a digit 0."},
        {"", ""},
    };
    for (const auto& [message, text] : cases) {
        // Streaming the quoted message names the failing row, since every row runs inside this one
        // test.
        EXPECT_EQ(ErrorReportText(message), text) << '"' << message << '"';
    }
}

} // namespace
} // namespace vesperon
