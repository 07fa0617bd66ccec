// The main window as the handlers see it: a window they show, hide and
// close. Showing it brings it back from the tray or the task bar to the
// front. However it closes (Cancel, the title bar, Alt+F4, the end of the
// session), the model disarms first, and the program ends after.
#include "MainWindow.h"

#include <QCloseEvent>

namespace vesperon::qt {

MainWindow::MainWindow() {
    Realise();
    QAccessible::installActivationObserver(this);
}

MainWindow::~MainWindow() {
    QAccessible::removeActivationObserver(this);
    Unbind();
}

void MainWindow::Bind(TForm2& form) {
    binding_.Attach(form);
    for (const layout::ControlRow& row : layout::Controls()) {
        if (standIns_[layout::IndexOf(row)]) {
            binding_.BindOnceShown(form.Control(row), [this, &row] { MakeReal(row); });
        } else {
            binding_.Bind(row, Of(row), form.Control(row));
        }
    }
}

void MainWindow::Unbind() {
    binding_.Clear();
}

const RealisedControl* MainWindow::Of(std::string_view name) const {
    const layout::ControlRow* row = layout::Find(name);
    return row == nullptr ? nullptr : &realised_[layout::IndexOf(*row)];
}

QWidget* MainWindow::Control(std::string_view name) const {
    const layout::ControlRow* row = layout::Find(name);
    if (row == nullptr) return nullptr;
    // Making a widget asked for is no change anyone sees: it is made as it
    // would have been at the start. A label's field is made with it, so
    // that the label points at the field for good.
    auto& window = const_cast<MainWindow&>(*this);
    window.MakeReal(*row);
    for (const layout::ControlRow& field : layout::Controls()) {
        if (field.label == row->name) window.MakeReal(field);
    }
    return realised_[layout::IndexOf(*row)].widget;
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
