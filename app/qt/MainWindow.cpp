#include "MainWindow.h"

#include "WindowDress.h"

#include <QCloseEvent>
#include <QLabel>

namespace vesperon::qt {

using layout::ControlKind;
using layout::ControlRow;

MainWindow::MainWindow() {
    Realise();
}

MainWindow::~MainWindow() {
    Unbind();
}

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

void MainWindow::Bind(TForm2& form) {
    binding_.Attach(form);
    for (const layout::ControlRow& row : layout::Controls()) binding_.Bind(row, Of(row), form.Control(row));
}

void MainWindow::Unbind() {
    binding_.Clear();
}

const RealisedControl* MainWindow::Of(std::string_view name) const {
    const layout::ControlRow* row = layout::Find(name);
    return row == nullptr ? nullptr : &realised_[layout::IndexOf(*row)];
}

QWidget* MainWindow::Control(std::string_view name) const {
    const RealisedControl* realised = Of(name);
    return realised == nullptr ? nullptr : realised->widget;
}

const std::vector<QRadioButton*>& MainWindow::Items(std::string_view radioGroup) const {
    static const std::vector<QRadioButton*> kNone;
    const RealisedControl* realised = Of(radioGroup);
    return realised == nullptr ? kNone : realised->items;
}

bool MainWindow::IsShown() const {
    return isVisible();
}

void MainWindow::Show() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::Hide() {
    hide();
}

void MainWindow::Close() {
    close();
}

// The model's own Close comes back here, and a second one does nothing.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (TForm2* form = binding_.Form()) form->Close();
    event->accept();
    if (onClosed_) onClosed_();
}

} // namespace vesperon::qt
