// The window was designed with the caption of a group on its frame line,
// which runs half a caption line down and which the caption breaks 8 px in
// from the left. Qt's styles put the caption above the frame instead, so
// the frame draws itself here. A frame takes no focus: its items do.
#include "GroupFrame.h"

#include <QPainter>
#include <qdrawutil.h>

namespace vesperon::qt {

GroupFrame::GroupFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    setFocusPolicy(Qt::NoFocus);
}

void GroupFrame::paintEvent(QPaintEvent*) {
    constexpr int kCaptionInset = 8;
    constexpr int kCaptionPadding = 2;
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    qDrawShadeRect(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(), true, 1);
    const QString caption = title();
    if (caption.isEmpty()) return;
    const QRect place(kCaptionInset, 0, metrics.horizontalAdvance(caption) + 2 * kCaptionPadding, metrics.height());
    painter.fillRect(place, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(place, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

} // namespace vesperon::qt
