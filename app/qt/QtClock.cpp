#include "QtClock.h"

#include "MomentConversion.h"

#include <QDateTime>

namespace vesperon::qt {

Moment QtClock::Now() {
    return MomentOf(QDateTime::currentDateTime());
}

} // namespace vesperon::qt
