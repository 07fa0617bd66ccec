/*
 * Reads an --after-exit word as a process ID when it is all ASCII digits. Otherwise it checks the
 * word as a process name, returning NotATarget with the reason when neither fits.
 */
#include "ExitTarget.h"

#include <limits>

namespace vesperon::cli {
namespace {

// A file name's limit on both systems (NAME_MAX, and MAX_PATH less a drive).
constexpr std::size_t kLongestName = 255;
constexpr std::uint64_t kLargestId = std::numeric_limits<std::uint32_t>::max();

bool AllDigits(std::string_view word) {
    for (const char c : word) {
        if (c < '0' || c > '9') return false;
    }
    return !word.empty();
}

} // namespace

std::variant<ExitTarget, NotATarget> ReadExitTarget(std::string_view word) {
    if (AllDigits(word)) {
        std::uint64_t value = 0;
        for (const char c : word) {
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            // Checked after every digit, so the 64-bit value stays below ten times the limit and a
            // long run of digits stops early.
            if (value > kLargestId) return NotATarget{"a process ID is at most 4294967295"};
        }
        if (value == 0) return NotATarget{"a process ID is at least 1"};
        return ExitTarget{ProcessId{static_cast<std::uint32_t>(value)}};
    }
    // A minus sign before digits gets its own message instead of being taken as a name.
    if (word.front() == '-' && AllDigits(word.substr(1))) return NotATarget{"a process ID is never negative"};
    if (word.find_first_of("/\\") != std::string_view::npos) {
        return NotATarget{"give the program's name alone (blender), not a path"};
    }
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20U || byte == 0x7FU) return NotATarget{"a program's name has no control characters"};
    }
    // Counted in bytes, so a name made of multibyte characters reaches the limit sooner.
    if (word.size() > kLongestName) return NotATarget{"a program's name is at most 255 bytes long"};
    return ExitTarget{ProcessName{std::string(word)}};
}

} // namespace vesperon::cli
