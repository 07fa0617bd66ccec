// What reaches a terminal from outside: every character a terminal would
// act on is shown as "?", and bytes that are not UTF-8 as \xHH.
#include "PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace vesperon {
namespace {

TEST(PrintableText, KeepsWhatIsTextAndDisarmsWhatATerminalWouldActOn) {
    // Each text carries two expectations, the default one and one with LineBreaks::Keep. The rows
    // show they differ only for the line feed, which Keep passes through and the default turns
    // into '?'.
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
        std::string shownKeepingLines;
    };
    // U+0080 and U+009F become '?', but U+00A0, just past the C1 block, stays. U+2029 stays while
    // the twelve bidirectional controls before it do not. Each byte of a malformed sequence is
    // escaped on its own in uppercase hex, so the overlong C0 AF gives two escapes and the '|'
    // after it survives.
    const Case cases[] = {
        {"plain text and letters of any script", "Shutdown at 23:00 \u00e9\u4e2d\U0001F600", "Shutdown at 23:00 \u00e9\u4e2d\U0001F600",
         "Shutdown at 23:00 \u00e9\u4e2d\U0001F600"},
        {"C0 controls and DEL", "a\x1b[2J\r\tb\x7f", "a?[2J??b?", "a?[2J??b?"},
        {"a line feed", "one\ntwo", "one?two", "one\ntwo"},
        {"C1 controls: CSI, NEL and the edges of the block", "\u009b2J\u0085\u0080\u009f\u00a0", "?2J???\u00a0",
         "?2J???\u00a0"},
        {"bidirectional overrides, embeddings, isolates and marks",
         "\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069\u200e\u200f\u061c\u2029", "????????????\u2029",
         "????????????\u2029"},
        {"a stray continuation byte and a lone lead byte", "a\x80" "b\xc3", "a\\x80b\\xC3", "a\\x80b\\xC3"},
        {"an overlong form and a surrogate", "\xc0\xaf|\xed\xa0\x80", "\\xC0\\xAF|\\xED\\xA0\\x80",
         "\\xC0\\xAF|\\xED\\xA0\\x80"},
        {"past U+10FFFF and a byte no sequence starts with", "\xf4\x90\x80\x80\xff", "\\xF4\\x90\\x80\\x80\\xFF",
         "\\xF4\\x90\\x80\\x80\\xFF"},
        {"a sequence cut short by the end", "ok\xe2\x82", "ok\\xE2\\x82", "ok\\xE2\\x82"},
    };
    for (const Case& c : cases) {
        // The trace labels any failure with the row's description, since all rows share one test.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PrintableText(c.text), c.shown);
        EXPECT_EQ(PrintableText(c.text, LineBreaks::Keep), c.shownKeepingLines);
    }
}

} // namespace
} // namespace vesperon
