// The pickers show the date and the time the way the system's locale
// writes them, so the user reads them as everywhere else on the desktop.
// Only what an editor cannot edit is taken out: a zone it cannot change
// and a two-digit year, which cannot tell the century once edited.
#include "PickerFormats.h"

namespace vesperon::qt {

QString TimeOfDayFormat(QString format) {
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        out += c;
    }
    return out.trimmed();
}

// The order and separators stay the system's.
QString ShortDateFormat(QString format) {
    if (!format.contains(QStringLiteral("yyyy"))) format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

} // namespace vesperon::qt
