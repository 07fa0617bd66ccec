#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Sentences that name a length of time ("in 10 minutes", "Postpone 10
// minutes", "49 days") are made from the constant that is that length,
// when the program is compiled: a warning moved to 15 minutes is said as
// 15 minutes everywhere, with nothing else to change.
namespace vesperon::words {

// The words for a whole count of a unit: "1 minute", "10 minutes".
// Made for a count that divides evenly; any other fails to compile.
template <std::int64_t Ms, std::int64_t UnitMs, const std::string_view& One, const std::string_view& Many>
struct Count {
    static_assert(Ms > 0 && Ms % UnitMs == 0, "said as a whole number of its unit");
    static constexpr std::int64_t kCount = Ms / UnitMs;
    static constexpr std::size_t kDigits = [] {
        std::size_t digits = 1;
        for (std::int64_t rest = kCount; rest >= 10; rest /= 10) ++digits;
        return digits;
    }();
    static constexpr std::string_view kUnit = kCount == 1 ? One : Many;
    static constexpr std::array<char, kDigits + 1 + kUnit.size()> kChars = [] {
        std::array<char, kDigits + 1 + kUnit.size()> chars{};
        std::int64_t rest = kCount;
        for (std::size_t i = kDigits; i-- > 0; rest /= 10) chars[i] = static_cast<char>('0' + rest % 10);
        chars[kDigits] = ' ';
        for (std::size_t i = 0; i < kUnit.size(); ++i) chars[kDigits + 1 + i] = kUnit[i];
        return chars;
    }();
    static constexpr std::string_view kText{kChars.data(), kChars.size()};
};

// Parts joined into one sentence.
template <const std::string_view&... Parts>
struct Joined {
    static constexpr std::array<char, (Parts.size() + ...)> kChars = [] {
        std::array<char, (Parts.size() + ...)> chars{};
        std::size_t at = 0;
        for (const std::string_view part : {Parts...}) {
            for (const char c : part) chars[at++] = c;
        }
        return chars;
    }();
    static constexpr std::string_view kText{kChars.data(), kChars.size()};
};

inline constexpr std::string_view kMinute = "minute";
inline constexpr std::string_view kMinutes = "minutes";
inline constexpr std::string_view kDay = "day";
inline constexpr std::string_view kDays = "days";

template <std::int64_t Ms>
inline constexpr std::string_view kMinutesText = Count<Ms, 60'000, kMinute, kMinutes>::kText;

} // namespace vesperon::words
