// Both windows look as they were designed on the system they come from:
// the design's font in pixels (not points, so the layout's pixel places
// hold), and the button face's colour behind them, the colour the
// design's windows have (Qt's window colour can differ from it).
#include "WindowDress.h"

#include "Dialogs.h"

#include <QPalette>

namespace vesperon::qt {

QFont FontOf(const layout::Font& font) {
    QFont qfont(ToQString(font.family));
    qfont.setPixelSize(font.heightPx);
    qfont.setBold(font.style.bold);
    qfont.setItalic(font.style.italic);
    return qfont;
}

void DressWindow(QWidget& window, const layout::WindowRow& row) {
    window.setObjectName(ToQString(row.name));
    window.setWindowTitle(ToQString(row.caption));
    window.setFont(FontOf(row.font));
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    window.setPalette(colours);
    window.setAutoFillBackground(true);
}

} // namespace vesperon::qt
