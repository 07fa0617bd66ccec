#pragma once

#include "ArgumentText.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The reading of a DURATION, as --in takes it (and the session bus's Arm):
// H:M:S, or a number with units h, m and s in that order (90s, 1h30m).
namespace vesperon::cli {

// A delay as the window's three fields (hours, minutes, seconds) take it:
// each number as it was written, never carried into the next field (90s is
// S 90, not M 1 S 30), and a field the command does not name is 0. The
// window adds them up and judges the sum.
struct Delay {
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    friend bool operator==(const Delay&, const Delay&) = default;
};

// The texts to type into the hours, minutes and seconds fields.
std::array<std::string, 3> FieldTexts(const Delay& delay);

// A DURATION, or why it is not one ("'5x' is not a duration: ...").
Parsed<Delay> ReadDuration(std::string_view text);

} // namespace vesperon::cli
