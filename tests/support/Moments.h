#pragma once

#include "TimeArithmetic.h"

namespace vesperon::testing {

// A day number at h:m:s.ms, as the tests write their moments.
inline Moment At(double day, int h, int m, int s, int ms = 0) {
    return day + (h * 3'600'000.0 + m * 60'000.0 + s * 1'000.0 + ms) / 86'400'000.0;
}

} // namespace vesperon::testing
