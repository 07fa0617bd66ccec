/*
 * Reads the words that say which activity to wait on (network or cpu), how low it must fall and
 * for how long, and writes levels back as text. A network level is a rate in bytes per second and
 * a cpu level a share in tenths of a percent. Both are read as hundredths and checked against
 * their lowest and highest values. Refusals show those limits through RateText and ShareText, the
 * same way levels are shown.
 */
#include "QuietArgument.h"

#include "DurationArgument.h"
#include "IntegerText.h"
#include "TimeArithmetic.h"

#include <cstddef>

namespace vesperon::cli {
namespace {

constexpr std::string_view kNetwork = "network";
constexpr std::string_view kProcessor = "cpu";
// A level's fraction has this many digits at most (1.25m).
constexpr std::size_t kMostFractionDigits = 2;

// "N" or "N.F", read as hundredths; none when it is not such a number.
struct Hundredths {
    std::uint64_t value = 0;
    bool read = false;
};
// Example: "1.25" is 100 + 2 × 10 + 5 × 1 = 125, and "1.5" is 150; "1.", ".5" and three fraction
// digits are refused.
Hundredths ReadHundredths(std::string_view text) {
    const Digits whole = LeadingDigits(text);
    if (whole.count == 0 || whole.value > kLargestField) return {};
    std::uint64_t value = static_cast<std::uint64_t>(whole.value) * 100;
    text.remove_prefix(whole.count);
    if (text.empty()) return {value, true};
    if (text.front() != '.') return {};
    text.remove_prefix(1);
    if (text.empty() || text.size() > kMostFractionDigits) return {};
    std::uint64_t scale = 10;
    for (const char c : text) {
        if (!IsDigit(c)) return {};
        value += static_cast<std::uint64_t>(c - '0') * scale;
        scale /= 10;
    }
    return {value, true};
}

// A share's or a rate's words, one decimal where it is small; cut, never rounded up, so
// what is below a level never reads as the level.
std::string Decimal(std::uint64_t tenths, bool keepTenths) {
    // Example: 129 tenths gives "12" when the tenth is not kept and "12.9" when it is.
    if (!keepTenths || tenths % 10 == 0) return IntToStr(static_cast<std::int64_t>(tenths / 10));
    return IntToStr(static_cast<std::int64_t>(tenths / 10)) + "." + static_cast<char>('0' + tenths % 10);
}

Parsed<QuietLevel> ReadRate(std::string_view word) {
    const auto refuse = [word](std::string_view why) {
        return UsageError{Quoted(word) + " is not a network level: " + std::string(why)};
    };
    if (word.ends_with('%')) return refuse("a share like 10% is for cpu; the network takes a rate like 50k or 1m");
    const char unit = word.empty() ? '\0' : word.back();
    std::uint64_t perUnit = 0;
    if (unit == 'k' || unit == 'K') perUnit = 1024;
    if (unit == 'm' || unit == 'M') perUnit = 1024 * 1024;
    // Only a trailing k or m, in either case, sets a unit; anything else, empty text included, is
    // refused.
    if (perUnit == 0) return refuse("give a rate in KiB/s or MiB/s, like 50k or 1m");
    const Hundredths number = ReadHundredths(word.substr(0, word.size() - 1));
    if (!number.read) return refuse("give a rate in KiB/s or MiB/s, like 50k or 1m");
    // Multiplied before dividing, so fractions survive: "1.5m" is 150 × 1048576 / 100 = 1572864
    // bytes per second, and "50k" is 51200.
    const QuietLevel level{number.value * perUnit / 100};
    if (level.value < kLowestRate.value || level.value > kHighestRate.value) {
        return refuse("it must be between " + RateText(kLowestRate.value) + " and " + RateText(kHighestRate.value));
    }
    return level;
}

Parsed<QuietLevel> ReadShare(std::string_view word) {
    const auto refuse = [word](std::string_view why) {
        return UsageError{Quoted(word) + " is not a cpu level: " + std::string(why)};
    };
    if (!word.ends_with('%')) return refuse("give a share of all processors' time, like 10%");
    const Hundredths number = ReadHundredths(word.substr(0, word.size() - 1));
    // A second fraction digit must be 0 because shares are kept in tenths: "2.5%" and "2.50%" give
    // 25, and "2.55%" is refused.
    if (!number.read || number.value % 10 != 0) return refuse("give a share of all processors' time, like 10% or 2.5%");
    const QuietLevel level{number.value / 10};
    if (level.value < kLowestShare.value || level.value > kHighestShare.value) {
        return refuse("it must be between " + ShareText(kLowestShare.value) + " and " + ShareText(kHighestShare.value));
    }
    return level;
}

} // namespace

Parsed<Activity> ReadActivity(std::string_view word) {
    if (word == kNetwork) return Activity::Network;
    if (word == kProcessor) return Activity::Processor;
    return UsageError{Quoted(word) + " is not something to wait for: give network or cpu"};
}

std::string_view ActivityWord(Activity activity) {
    // Every activity other than Network gives "cpu".
    return activity == Activity::Network ? kNetwork : kProcessor;
}

QuietLevel DefaultLevel(Activity activity) {
    return activity == Activity::Network ? kQuietNetworkLevel : kQuietProcessorLevel;
}

Parsed<QuietLevel> ReadLevel(Activity activity, std::string_view word) {
    return activity == Activity::Network ? ReadRate(word) : ReadShare(word);
}

Parsed<std::int64_t> ReadQuietFor(std::string_view word) {
    const Parsed<Delay> read = ReadDuration(word);
    // A word that is no duration keeps ReadDuration's own message.
    if (const UsageError* error = ErrorOf(read)) return *error;
    const Delay& delay = std::get<Delay>(read);
    // DelayFromFields sums the fields, and the sum is divided by 1000, dropping any remainder,
    // before the range test.
    const std::int64_t seconds = DelayFromFields(delay.hours, delay.minutes, delay.seconds) / 1000;
    if (seconds < kShortestQuietSeconds || seconds > kLongestQuietSeconds) {
        return UsageError{Quoted(word) + " is not a quiet time for '--for': it must be between 0:0:10 and 24:0:0"};
    }
    return seconds;
}

std::string RateText(std::uint64_t bytesPerSecond) {
    constexpr std::uint64_t kKiB = 1024;
    constexpr std::uint64_t kMiB = kKiB * kKiB;
    constexpr std::uint64_t kGiB = kMiB * kKiB;
    // Below 1 KiB the bytes are shown whole, as in "512 B/s".
    if (bytesPerSecond < kKiB) return IntToStr(static_cast<std::int64_t>(bytesPerSecond)) + " B/s";
    struct Unit {
        std::uint64_t size;
        const char* name;
    };
    const Unit unit = bytesPerSecond < kMiB ? Unit{kKiB, " KiB/s"} : bytesPerSecond < kGiB ? Unit{kMiB, " MiB/s"}
                                                                                          : Unit{kGiB, " GiB/s"};
    // Tenths below ten of a unit (2.4 MiB/s), whole ones above (12 KiB/s).
    const std::uint64_t tenths = bytesPerSecond / unit.size * 10 + bytesPerSecond % unit.size * 10 / unit.size;
    // Whole units times ten plus the remainder's tenth, never rounded: 2621440 bytes is 2 MiB plus
    // 524288, so 25 tenths and "2.5 MiB/s". 12800 bytes is 125 tenths, shown as "12 KiB/s".
    return Decimal(tenths, tenths < 100) + unit.name;
}

std::string ShareText(std::uint64_t tenthsOfAPercent) {
    // Example: 25 tenths shows "2.5%", and 150 shows "15%".
    return Decimal(tenthsOfAPercent, tenthsOfAPercent < 100) + "%";
}

std::string LevelText(Activity activity, std::uint64_t value) {
    return activity == Activity::Network ? RateText(value) : ShareText(value);
}

} // namespace vesperon::cli
