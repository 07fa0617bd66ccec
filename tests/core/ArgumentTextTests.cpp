// How a reason quotes an argument, whatever it holds: on one line, made
// printable, and cut short at a character boundary.
#include "CommandLineCases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesperon::cli {
namespace {

std::vector<Case> Cases() {
    return {
        // A reason is one line, however the argument reads: control
        // characters are shown as "?", a long argument is cut, and never in
        // the middle of a character.
        {{"--in", "5\nm"}, Refused("'5?m' is not a duration: '5' is followed by '?m', not by a unit (h, m or s)")},
        {{"--frob\x1b[31m\r"}, Refused("unknown option '--frob?[31m?'")},
        // C1 controls and bidirectional overrides too; bytes that are not
        // UTF-8 are shown escaped, never raw.
        {{"--frob\u009b2J\u202egnp.exe"}, Refused("unknown option '--frob?2J?gnp.exe'")},
        {{"--in", "5\xff\xc0\xafm"}, Refused("'5\\xFF\\xC0\\xAFm' is not a duration: '5' is followed by '\\xFF\\xC0\\xAFm', not by a unit (h, m or s)")},
        {{"--" + std::string(60, 'x')}, Refused("unknown option '--" + std::string(38, 'x') + "...'")},
        {{"--" + std::string(37, 'a') + "\u00e9bbb"}, Refused("unknown option '--" + std::string(37, 'a') + "...'")},
        {{"--" + std::string(36, 'a') + "\u00e9bbb"}, Refused("unknown option '--" + std::string(36, 'a') + "\u00e9...'")},
    };
}

TEST(ArgumentText, AReasonQuotesTheArgumentOnOneLine) {
    ExpectEachCase(Cases());
}

} // namespace
} // namespace vesperon::cli
