// Integer text as the window's fields read and write it.
#include "Error.h"
#include "IntegerText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace vesperon {
namespace {

// Returns the Error's text when StrToInt throws one, otherwise "(accepted)", which matches no
// refusal, so a wrongly accepted text fails the comparison instead of passing.
std::string ConversionMessage(const std::string& text) {
    try {
        StrToInt(text);
    } catch (const Error& error) {
        return error.what();
    }
    return "(accepted)";
}

struct AcceptedText {
    const char* text;
    std::int32_t value;
};

TEST(StrToInt, AcceptsThePlatformForms) {
    // Hex ('$', 'x' or '0x', either case) wraps to 32 bits before it is taken as signed: $80000000
    // is the int32 minimum and $FFFFFFFF is -1. A minus sign applies after that, so -$FFFFFFFF is
    // 1. Leading zeros do not count against the width, as $000000001 shows.
    const AcceptedText cases[] = {
        {"0", 0},
        {"007", 7},
        {"   42", 42},
        {"+7", 7},
        {"-7", -7},
        {"2147483647", 2'147'483'647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"$FF", 255},
        {"$ff", 255},
        {"x1f", 31},
        {"X1F", 31},
        {"0x10", 16},
        {"0X10", 16},
        {"-$10", -16},
        {"+0x10", 16},
        {"$7FFFFFFF", 2'147'483'647},
        {"$80000000", std::numeric_limits<std::int32_t>::min()},
        {"$FFFFFFFF", -1},
        {"-$FFFFFFFF", 1},
        {"$000000001", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(StrToInt, RefusesEverythingElseNamingTheText) {
    // Leading spaces are accepted above, but a leading tab, a trailing blank, a fullwidth digit
    // and hex past 32 bits are not.
    const char* const refused[] = {
        "", " ", "   ", "abc", "12a", "12 ", "1.5", "1e3", "+-1", "--1", "- 1", "+",
        "2147483648", "-2147483649", "99999999999999999999", "$", "x", "0x", "$100000000",
        "$FG", "0x-1", "\t1", "１",
    };
    for (const char* text : refused) {
        EXPECT_EQ(ConversionMessage(text), "'" + std::string(text) + "' is not a valid integer value")
            << '"' << text << '"';
    }
}

TEST(IntToStr, IsPlainDecimal) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-17), "-17");
    // 4294967296 is 2^32, so IntToStr takes values wider than any StrToInt returns.
    EXPECT_EQ(IntToStr(4'294'967'296), "4294967296");
}

} // namespace
} // namespace vesperon
