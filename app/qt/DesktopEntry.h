#pragma once

#include <QString>

namespace vesperon::qt {

// The id of the program's desktop entry (installed as <id>.desktop) and of
// its AppStream metadata, which compositors, notification servers and
// software centres match the running program with. The build sets it
// (app/qt/CMakeLists.txt), once for the program and the package.
inline QString DesktopEntryId() {
    return QStringLiteral(VESPERON_APP_ID);
}

} // namespace vesperon::qt
