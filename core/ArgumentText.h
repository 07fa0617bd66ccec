#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

// What every reader of an argument shares: the refusal it gives, how it
// quotes the argument in that refusal, and how it reads digits. Digits are
// ASCII digits only: nothing here depends on the locale.
namespace vesperon::cli {

// Why the arguments were refused, in one line.
struct UsageError {
    std::string reason;
    friend bool operator==(const UsageError&, const UsageError&) = default;
};

// What one reader gives: the value, or the reason in words.
template <typename T>
using Parsed = std::variant<T, UsageError>;

template <typename T>
const UsageError* ErrorOf(const Parsed<T>& parsed) {
    return std::get_if<UsageError>(&parsed);
}

// The most a field (or any number the command line takes) holds.
inline constexpr std::int64_t kLargestField = std::numeric_limits<std::int32_t>::max();

// The argument in quotes, on one line whatever it holds, made printable
// (PrintableText.h), and a long one cut at a character boundary.
std::string Quoted(std::string_view text);

bool IsDigit(char c);

// The run of ASCII digits at the front of a text and its value. The value
// stops growing once it is past what a field holds, so any run is safe.
struct Digits {
    std::size_t count = 0;
    std::int64_t value = 0;
};
Digits LeadingDigits(std::string_view text);

} // namespace vesperon::cli
