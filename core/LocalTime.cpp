/*
 * Converts between Moments and local wall-clock milliseconds. It also resolves a wall-clock time
 * to the instant it names by trying each offset the zone has around it.
 */
#include "LocalTime.h"

#include "CalendarTime.h"

#include <algorithm>
#include <vector>

namespace vesperon {

std::int64_t LocalWallMsOf(Moment local) {
    const MomentParts parts = DecodeMoment(local);
    // Whole days since the Moment epoch in milliseconds, plus the time of day, shifted to count
    // from 1970.
    return kMomentEpochUnixMs + parts.DayNumber() * kMsPerDay + parts.msOfDay;
}

Moment MomentOfLocalWallMs(std::int64_t wallMs) {
    const std::int64_t sinceEpoch = wallMs - kMomentEpochUnixMs;
    std::int64_t day = sinceEpoch / kMsPerDay;
    std::int64_t msOfDay = sinceEpoch % kMsPerDay;
    // Division truncates toward zero; this turns it into floor division, so -1 ms since the epoch
    // becomes day -1 at 86,399,999 ms.
    if (msOfDay < 0) {
        --day;
        msOfDay += kMsPerDay;
    }
    return EncodeMoment(day, msOfDay);
}

LocalInstant ResolveLocalTime(std::int64_t localWallMs, const ZoneOffsetAt& offsetAt) {
    // No zone changes its offset twice within two days, and no offset is
    // more than a day: the offsets before and after cover every candidate.
    constexpr std::int64_t kAround = 2 * kMsPerDay;
    std::vector<std::int64_t> offsets{offsetAt(localWallMs - kAround), offsetAt(localWallMs),
                                      offsetAt(localWallMs + kAround)};
    std::ranges::sort(offsets);
    // Sorting and then unique drops repeated offsets, so a time far from any change is tried once.
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());

    std::vector<Instant> occurrences;
    for (const std::int64_t offset : offsets) {
        const Instant candidate = localWallMs - offset;
        if (offsetAt(candidate) == offset) occurrences.push_back(candidate);
    }
    std::ranges::sort(occurrences);
    if (occurrences.empty()) return {LocalInstant::Kind::Skipped, 0};
    const auto kind = occurrences.size() > 1 ? LocalInstant::Kind::Repeated : LocalInstant::Kind::Unique;
    // The occurrences were sorted, so front is the earlier one of a repeated time.
    return {kind, occurrences.front()};
}

} // namespace vesperon
