// The main window built from its layout table. The table is in design
// pixels at 96 dpi; Qt's device-independent pixels scale them in
// proportion on screens with other settings. Labels size themselves to
// their text and are drawn on their parent's surface, beneath every
// control with a window of its own, as they were in the design. The focus
// follows the table's tab order, not the order the widgets were made in.
// The fields hidden at the start (the time pickers and the delay fields)
// are the dearest widgets to make and the first picture has none of them:
// each is made when its control is first shown or its widget is asked for.
// Until then a hidden stand-in of its name holds its place among the
// window's children and in the tab order. A screen reader reads the hidden
// controls too, so while assistive technology is on, all are made.
#include "MainWindow.h"

#include "Dialogs.h"
#include "WindowDress.h"

#include <QLabel>

#include <algorithm>

namespace vesperon::qt {

using layout::ControlKind;
using layout::ControlRow;

namespace {

bool MadeWhenNeeded(const ControlRow& row) {
    const bool field =
        row.kind == ControlKind::TimePicker || row.kind == ControlKind::DatePicker || row.kind == ControlKind::Edit;
    return field && !row.visible;
}

QWidget* StandInFor(const ControlRow& row, QWidget* parent) {
    auto* standIn = new QWidget(parent);
    standIn->setObjectName(ToQString(row.name));
    // A place in the tab order, as the field has; hidden, it never takes
    // the focus.
    standIn->setFocusPolicy(Qt::TabFocus);
    standIn->setVisible(false);
    return standIn;
}

} // namespace

void MainWindow::Realise() {
    const layout::WindowRow& window = layout::kWindow;
    DressWindow(*this, window);
    resize(window.clientWidth, window.clientHeight);
    move(window.left, window.top);

    std::vector<QLabel*> labels;
    realised_.resize(layout::Controls().size());
    standIns_.assign(layout::Controls().size(), false);
    const bool readerOn = QAccessible::isActive();
    for (const ControlRow& row : layout::Controls()) {
        const ControlRow* parentRow = layout::ParentOf(row);
        QWidget* parent = parentRow == nullptr ? static_cast<QWidget*>(this) : Of(*parentRow).widget;
        if (!readerOn && MadeWhenNeeded(row)) {
            Of(row).widget = StandInFor(row, parent);
            standIns_[layout::IndexOf(row)] = true;
            continue;
        }
        Of(row) = CreateControl(row, parent, window.font);
        if (auto* label = qobject_cast<QLabel*>(Of(row).widget)) {
            label->adjustSize();
            labels.push_back(label);
        }
    }
    SetBuddies();
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) (*it)->lower();
    // Item positions depend on the group's final size.
    for (const ControlRow& row : layout::Controls()) PlaceItems(row, Of(row));
    SetTabOrder();
}

// A field's label points a screen reader at the first field it labels.
void MainWindow::SetBuddies() {
    std::vector<std::string_view> labelled;
    for (const ControlRow& row : layout::Controls()) {
        if (row.label.empty() || row.kind == ControlKind::Label) continue;
        if (std::ranges::find(labelled, row.label) != labelled.end()) continue;
        labelled.push_back(row.label);
        static_cast<QLabel*>(Of(layout::Row(row.label)).widget)->setBuddy(Of(row).widget);
    }
}

// The widget takes its stand-in's place, so the order of the window's
// children and the tab order stay as they were; a bound window binds it.
void MainWindow::MakeReal(const ControlRow& row) {
    const std::size_t index = layout::IndexOf(row);
    if (!standIns_[index]) return;
    standIns_[index] = false;
    QWidget* standIn = Of(row).widget;
    Of(row) = CreateControl(row, standIn->parentWidget(), layout::kWindow.font);
    Of(row).widget->stackUnder(standIn);
    QWidget::setTabOrder(standIn, Of(row).widget);
    delete standIn;
    SetBuddies();
    if (TForm2* form = binding_.Form()) binding_.Bind(row, Of(row), form->Control(row));
}

void MainWindow::accessibilityActiveChanged(bool active) {
    if (!active) return;
    for (const ControlRow& row : layout::Controls()) MakeReal(row);
}

void MainWindow::SetTabOrder() {
    const std::vector<const ControlRow*> windowed = layout::InTabOrder();
    for (std::size_t i = 1; i < windowed.size(); ++i) {
        QWidget::setTabOrder(Of(*windowed[i - 1]).widget, Of(*windowed[i]).widget);
    }
}

} // namespace vesperon::qt
