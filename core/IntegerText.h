#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesperon {

// Reads a text as a signed 32-bit integer the way the platform does:
// leading blanks, one optional sign, decimal digits, or hexadecimal digits
// after "$", "x" or "0x" (all 32 bits usable, taken as two's complement).
// Anything else raises "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// Plain decimal text, "-" for negatives, no padding.
std::string IntToStr(std::int64_t value);

} // namespace vesperon
