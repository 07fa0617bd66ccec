#pragma once

#include "TimeArithmetic.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace vesperon::qt {

// Moments and Qt's date and time values. Qt counts days from its own
// epoch; a Moment counts them from 30 December 1899, and before that day
// the time of day is subtracted from the (negative) day number.
QDate DateOf(Moment moment);
QTime TimeOf(Moment moment);
Moment MomentOf(QDate date, QTime time);
inline Moment MomentOf(const QDateTime& local) { return MomentOf(local.date(), local.time()); }

} // namespace vesperon::qt
