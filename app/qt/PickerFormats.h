#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace vesperon::qt {

// The system's time format without its time zone: a time picker edits the
// time of day only.
QString TimeOfDayFormat(QString format);

// The system's short date format with the year in full.
QString ShortDateFormat(QString format);

// What the pickers edit: the whole day, and the widest range of dates Qt's
// editor takes (no limits of the program's own). A value outside them the
// editor would quietly clamp, so the model is told to refuse it.
inline QTime FirstPickerTime() { return QTime(0, 0); }
inline QTime LastPickerTime() { return QTime(23, 59, 59, 999); }
inline QDate FirstPickerDate() { return QDate(100, 1, 1); }
inline QDate LastPickerDate() { return QDate(9999, 12, 31); }

} // namespace vesperon::qt
