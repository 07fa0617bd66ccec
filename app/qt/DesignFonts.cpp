#include "DesignFonts.h"

#include <QFileInfo>
#include <QFontDatabase>

#include <array>

namespace vesperon::qt {

int LoadDesignFonts(QStringView folder) {
    // By file name, not by data: the font database maps the file as the
    // system's own fonts are mapped, with no copy on the heap.
    constexpr std::array<QStringView, 2> kFiles{u"tahoma.ttf", u"tahomabd.ttf"};
    int added = 0;
    for (const QStringView file : kFiles) {
        const QString path = folder.toString() + u'/' + file.toString();
        if (!QFileInfo::exists(path)) continue;
        if (QFontDatabase::addApplicationFont(path) >= 0) ++added;
    }
    return added;
}

} // namespace vesperon::qt
