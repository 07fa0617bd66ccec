/*
 * Converts text to a signed 32-bit integer, throwing an Error of kind "EConvertError" for anything
 * it refuses, and formats integers back as decimal text. StrToInt moves one index through blanks,
 * sign, hex prefix and then digits.
 */
#include "IntegerText.h"

#include "Error.h"

#include <limits>

namespace vesperon {
namespace {

[[noreturn]] void RefuseInteger(std::string_view text) {
    throw Error("'" + std::string(text) + "' is not a valid integer value", "EConvertError");
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::int32_t StrToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    // Nothing left after the blanks, sign and prefix, as in "", "-" or "$", is refused.
    if (i == text.size()) RefuseInteger(text);

    if (hex) {
        std::uint32_t bits = 0;
        for (; i < text.size(); ++i) {
            const int digit = HexDigitValue(text[i]);
            // If any of the top four bits is set, the next shift would push bits out, so a ninth
            // significant digit is refused; leading zeros never set them.
            if (digit < 0 || bits > 0x0FFFFFFFu) RefuseInteger(text);
            bits = (bits << 4) | static_cast<std::uint32_t>(digit);
        }
        // Two's complement of all 32 bits, then the sign; negating the
        // lowest value wraps to itself, as the platform's does.
        const std::uint32_t value = negative ? (~bits + 1u) : bits;
        // Example: "$FFFFFFFF" gives -1, and "-$1" gives 0xFFFFFFFF, also -1.
        return static_cast<std::int32_t>(value);
    }

    // Accumulate the magnitude in 64 bits: ten digits never overflow it,
    // and the range test below catches the rest.
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t limit = std::uint64_t{1} << 31;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Trailing blanks, or any other character after the digits, are refused.
        if (c < '0' || c > '9') RefuseInteger(text);
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > limit) RefuseInteger(text);
    }
    // 2^31 fits only as a negative: "-2147483648" is accepted, "2147483648" is refused.
    if (!negative && magnitude == limit) RefuseInteger(text);
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude)
                                        : static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(value);
}

std::string IntToStr(std::int64_t value) {
    return std::to_string(value);
}

} // namespace vesperon
