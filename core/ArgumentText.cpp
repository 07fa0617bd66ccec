#include "ArgumentText.h"

#include "PrintableText.h"

namespace vesperon::cli {
namespace {

// Longer arguments are cut in a reason: it is meant to be read.
constexpr std::size_t kLongestQuote = 40;

} // namespace

std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    std::size_t end = text.size();
    if (end > kLongestQuote) {
        end = kLongestQuote;
        // Back to the start of a UTF-8 sequence, never into the middle of one.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) --end;
    }
    quoted += PrintableText(text.substr(0, end));
    if (end < text.size()) quoted += "...";
    return quoted + "'";
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

Digits LeadingDigits(std::string_view text) {
    Digits digits;
    while (digits.count < text.size() && IsDigit(text[digits.count])) {
        if (digits.value <= kLargestField) digits.value = digits.value * 10 + (text[digits.count] - '0');
        ++digits.count;
    }
    return digits;
}

} // namespace vesperon::cli
