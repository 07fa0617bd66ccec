/*
 * Rewrites outside text for showing by walking it one UTF-8 character at a time. Each valid
 * character is copied, turned into "?" when a terminal would act on it, or kept as a line feed
 * when asked. Each byte that starts no valid character becomes \xHH. DecodeFront checks lead byte,
 * length, continuation bytes and the decoded range; ActedOn picks the characters to replace.
 */
#include "PrintableText.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vesperon {
namespace {

struct Decoded {
    char32_t code;
    std::size_t length;
};

// The character at the front of `text`, when it is valid UTF-8 (shortest
// form, no surrogate, at most U+10FFFF).
std::optional<Decoded> DecodeFront(std::string_view text) {
    // Callers pass non-empty text; the loop in PrintableText ensures it.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80U) return Decoded{lead, 1};
    // The lead byte's marker bits, what is left of it, and the least code
    // a sequence of that length may carry.
    struct Form {
        unsigned char mask;
        unsigned char marker;
        std::size_t length;
        char32_t least;
    };
    constexpr std::array<Form, 3> kForms = {Form{0xE0U, 0xC0U, 2, 0x80}, Form{0xF0U, 0xE0U, 3, 0x800},
                                            Form{0xF8U, 0xF0U, 4, 0x10000}};
    const Form* form = nullptr;
    for (const Form& candidate : kForms) {
        // The markers differ under their masks, so at most one form matches; continuation bytes
        // (10xxxxxx) and 0xF8 to 0xFF match none.
        if ((lead & candidate.mask) == candidate.marker) form = &candidate;
    }
    if (form == nullptr) return std::nullopt;
    const std::size_t length = form->length;
    const char32_t least = form->least;
    char32_t code = lead & static_cast<unsigned char>(~form->mask);
    // A sequence cut short by the end of the text is invalid.
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0U) != 0x80U) return std::nullopt;
        code = (code << 6) | (next & 0x3FU);
    }
    // Refuses overlong forms such as C0 80 (code 0, below 0x80), surrogates, and codes past
    // U+10FFFF.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return Decoded{code, length};
}

bool ActedOn(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069) || code == 0x200E || code == 0x200F || code == 0x061C;
}

void AppendEscaped(std::string& shown, unsigned char byte) {
    constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                           '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0x0FU];
}

} // namespace

std::string PrintableText(std::string_view text, LineBreaks breaks) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const std::optional<Decoded> front = DecodeFront(text);
        if (!front) {
            // Only this one byte is escaped and skipped, so the bytes after it are tried again as
            // the start of a character.
            AppendEscaped(shown, static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
            continue;
        }
        // Without Keep, a line feed falls through to ActedOn and becomes "?".
        if (front->code == U'\n' && breaks == LineBreaks::Keep) {
            shown += '\n';
        } else if (ActedOn(front->code)) {
            shown += '?';
        } else {
            // A character that is left alone keeps its original bytes.
            shown += text.substr(0, front->length);
        }
        text.remove_prefix(front->length);
    }
    return shown;
}

} // namespace vesperon
