/*
 * Reads a DURATION word into a Delay. ReadDuration refuses a "-" before any digit. It then sends
 * text with a colon to the H:M:S reader and all other text to the units reader. Both readers get
 * one refuse lambda, so every message starts "'TEXT' is not a duration: ". Each number is checked
 * against kLargestField before it is narrowed to 32 bits. FieldTexts turns a Delay back into the
 * texts for the three fields.
 */
#include "DurationArgument.h"

#include "IntegerText.h"

#include <cstddef>

namespace vesperon::cli {
namespace {

// Whether a "-" comes before a number anywhere: "1h-5m" is as negative as "-5m".
bool HasNegativeNumber(std::string_view text) {
    // Stopping one short of the end keeps text[i + 1] in range; a "-" not followed by a digit is
    // left for the readers to refuse.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '-' && IsDigit(text[i + 1])) return true;
    }
    return false;
}

std::string TooLarge(std::string_view digits) {
    return Quoted(digits) + " is more than a field holds (" + IntToStr(kLargestField) + ")";
}

// H:M:S: three whole numbers, each for its own field.
Parsed<Delay> ReadFieldsDuration(std::string_view rest, auto refuse) {
    std::array<std::int32_t, 3> fields{};
    std::size_t filled = 0;
    while (true) {
        const Digits digits = LeadingDigits(rest);
        // Refuses a fourth number, as in "1:2:3:4", and a missing one, as in "1::2" or a trailing
        // colon.
        if (filled == fields.size() || digits.count == 0) return refuse("H:M:S takes three whole numbers");
        if (digits.value > kLargestField) return refuse(TooLarge(rest.substr(0, digits.count)));
        fields[filled++] = static_cast<std::int32_t>(digits.value);
        rest.remove_prefix(digits.count);
        if (rest.empty()) break;
        if (rest.front() != ':') return refuse("H:M:S takes three whole numbers");
        rest.remove_prefix(1);
    }
    if (filled != fields.size()) return refuse("H:M:S takes three whole numbers");
    return Delay{fields[0], fields[1], fields[2]};
}

// A number with units: h, m and s in that order, each at most once.
Parsed<Delay> ReadUnitsDuration(std::string_view text, auto refuse) {
    constexpr std::string_view kUnits = "hms";
    Delay delay;
    std::int32_t* const fields[] = {&delay.hours, &delay.minutes, &delay.seconds};
    // kUnits.size() stands for "no unit seen yet", so the order checks below skip the first
    // number.
    std::size_t lastUnit = kUnits.size(); // none yet
    std::string_view rest = text;
    while (!rest.empty()) {
        // The part already read, for the message: "1hx" gives unexpected 'x' after '1h'.
        const std::string_view before = text.substr(0, text.size() - rest.size());
        const Digits digits = LeadingDigits(rest);
        if (digits.count == 0) {
            if (before.empty()) return refuse("it must start with a number");
            return refuse("unexpected " + Quoted(rest) + " after " + Quoted(before));
        }
        const std::string_view number = rest.substr(0, digits.count);
        if (digits.value > kLargestField) return refuse(TooLarge(number));
        rest.remove_prefix(digits.count);
        if (rest.empty()) return refuse(Quoted(number) + " needs a unit (h, m or s), or write H:M:S");
        // The unit's place in "hms" picks the field, so only lowercase h, m and s count as units.
        const std::size_t unit = kUnits.find(rest.front());
        if (unit == std::string_view::npos) {
            return refuse(Quoted(number) + " is followed by " + Quoted(rest) + ", not by a unit (h, m or s)");
        }
        if (lastUnit != kUnits.size()) {
            if (unit == lastUnit) return refuse(std::string("the unit ") + rest.front() + " comes twice");
            // Example: "5m1h" reads m (place 1), then h (place 0), and 0 < 1 is refused.
            if (unit < lastUnit) return refuse("the units go in the order h, m, s");
        }
        *fields[unit] = static_cast<std::int32_t>(digits.value);
        lastUnit = unit;
        rest.remove_prefix(1);
    }
    return delay;
}

} // namespace

std::array<std::string, 3> FieldTexts(const Delay& delay) {
    return {IntToStr(delay.hours), IntToStr(delay.minutes), IntToStr(delay.seconds)};
}

Parsed<Delay> ReadDuration(std::string_view text) {
    const auto refuse = [text](const std::string& why) {
        return UsageError{Quoted(text) + " is not a duration: " + why};
    };
    if (HasNegativeNumber(text)) return refuse("it must not be negative");
    // Any colon selects H:M:S, so mixed text like "1h:5" is refused as not three whole numbers.
    if (text.find(':') != std::string_view::npos) return ReadFieldsDuration(text, refuse);
    return ReadUnitsDuration(text, refuse);
}

} // namespace vesperon::cli
