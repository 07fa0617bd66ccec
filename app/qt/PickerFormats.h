#pragma once

#include <QString>

namespace vesperon::qt {

// The system's time format without its time zone: a time picker edits the
// time of day only.
QString TimeOfDayFormat(QString format);

// The system's short date format with the year in full.
QString ShortDateFormat(QString format);

} // namespace vesperon::qt
