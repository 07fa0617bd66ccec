#pragma once

#include "Layout.h"

#include <QFont>
#include <QWidget>

namespace vesperon::qt {

// The font of a row of a layout table, in Qt's terms. Where the system
// lacks the family, Qt's font matching picks its nearest substitute.
QFont FontOf(const layout::Font& font);

// A top-level window as its row of the layout table describes it: its
// name, title and font, on the colour of a button face.
void DressWindow(QWidget& window, const layout::WindowRow& row);

} // namespace vesperon::qt
