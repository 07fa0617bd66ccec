#include "QtClock.h"

#include "MomentConversion.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <ctime>

namespace vesperon::qt {

Moment QtClock::LocalNow() {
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

Moment QtClock::LocalOf(Instant instant) {
    tzset();
    const Instant second = instant >= 0 ? instant / 1000 : (instant - 999) / 1000;
    const std::time_t asTime = static_cast<std::time_t>(second);
    std::tm parts{};
    const std::int64_t offsetMs =
        localtime_r(&asTime, &parts) == nullptr ? 0 : static_cast<std::int64_t>(parts.tm_gmtoff) * kMsPerSecond;
    return MomentOfLocalWallMs(instant + offsetMs);
}

std::string QtClock::ShortTimeText(Instant instant) {
    const QTime time = QDateTime::fromMSecsSinceEpoch(instant).time();
    // The user's short format, without seconds where it has them (as the
    // C locale's does).
    QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[:.]?ss")));
    return QLocale::system().toString(time, format).toStdString();
}

} // namespace vesperon::qt
