#include "QtClock.h"

#include "MomentConversion.h"

#include <QDateTime>

#include <ctime>

namespace vesperon::qt {

Moment QtClock::Now() {
    return MomentOf(QDateTime::currentDateTime());
}

Instant QtClock::UtcNow() {
    return QDateTime::currentMSecsSinceEpoch();
}

LocalInstant QtClock::InstantOf(Moment local) {
    // The zone may have been changed since the last call.
    tzset();
    return ResolveLocalTime(LocalWallMsOf(local), [](Instant utc) {
        const std::time_t second = static_cast<std::time_t>(utc >= 0 ? utc / 1000 : (utc - 999) / 1000);
        std::tm parts{};
        if (localtime_r(&second, &parts) == nullptr) return std::int64_t{0};
        return static_cast<std::int64_t>(parts.tm_gmtoff) * kMsPerSecond;
    });
}

} // namespace vesperon::qt
