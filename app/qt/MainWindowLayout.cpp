// The main window built from its layout table. The table is in design
// pixels at 96 dpi; Qt's device-independent pixels scale them in
// proportion on screens with other settings. Labels size themselves to
// their text and are drawn on their parent's surface, beneath every
// control with a window of its own, as they were in the design. The focus
// follows the table's tab order, not the order the widgets were made in.
#include "MainWindow.h"

#include "WindowDress.h"

#include <QLabel>

namespace vesperon::qt {

using layout::ControlKind;
using layout::ControlRow;

void MainWindow::Realise() {
    const layout::WindowRow& window = layout::kWindow;
    DressWindow(*this, window);
    resize(window.clientWidth, window.clientHeight);
    move(window.left, window.top);

    std::vector<QLabel*> labels;
    realised_.resize(layout::Controls().size());
    for (const ControlRow& row : layout::Controls()) {
        const ControlRow* parentRow = layout::ParentOf(row);
        QWidget* parent = parentRow == nullptr ? static_cast<QWidget*>(this) : Of(*parentRow).widget;
        Of(row) = CreateControl(row, parent, window.font);
        if (auto* label = qobject_cast<QLabel*>(Of(row).widget)) {
            label->adjustSize();
            labels.push_back(label);
        }
    }
    // A field's label points a screen reader at the field it labels.
    for (const ControlRow& row : layout::Controls()) {
        if (row.label.empty() || row.kind == ControlKind::Label) continue;
        auto* label = static_cast<QLabel*>(Of(layout::Row(row.label)).widget);
        if (label->buddy() == nullptr) label->setBuddy(Of(row).widget);
    }
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) (*it)->lower();
    // Item positions depend on the group's final size.
    for (const ControlRow& row : layout::Controls()) PlaceItems(row, Of(row));
    SetTabOrder();
}

void MainWindow::SetTabOrder() {
    const std::vector<const ControlRow*> windowed = layout::InTabOrder();
    for (std::size_t i = 1; i < windowed.size(); ++i) {
        QWidget::setTabOrder(Of(*windowed[i - 1]).widget, Of(*windowed[i]).widget);
    }
}

} // namespace vesperon::qt
