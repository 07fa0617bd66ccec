#pragma once

#include <QString>
#include <QStringView>

namespace vesperon::qt {

// Where Debian's fonts-wine package installs its fonts, among them a free
// Tahoma with the metrics of the one the window was designed in.
inline constexpr QStringView kWineFontFolder = u"/usr/share/wine/fonts";

// Makes the window's design faces (Tahoma, regular and bold) known to the
// program, from the font files in `folder`. A file that is missing or
// unreadable is passed over: Qt's font matching then substitutes as for
// any family the system lacks. Returns how many faces were added.
int LoadDesignFonts(QStringView folder = kWineFontFolder);

} // namespace vesperon::qt
