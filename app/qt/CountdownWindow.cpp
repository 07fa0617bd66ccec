// The countdown must be seen without getting in the way: a tool window
// stays out of the task bar and, with the hint, above the others; shown,
// it asks the window manager for no focus, yet still takes it from a
// click, so its buttons work. It has no owner, so showing it never shows
// the main window. Its close box is one more way to answer Cancel.
#include "CountdownWindow.h"

#include "WindowDress.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace vesperon::qt {

using layout::ControlRow;

CountdownWindow::CountdownWindow() {
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    Realise();
}

CountdownWindow::~CountdownWindow() {
    Unbind();
}

void CountdownWindow::Realise() {
    const layout::WindowRow& window = layout::kCountdownWindow;
    DressWindow(*this, window);
    setFixedSize(window.clientWidth, window.clientHeight);

    // Created in tab order, which the focus chain follows: the labels
    // first, then the windowed controls. None overlap, so the drawing order
    // does not matter.
    const std::vector<const ControlRow*> order = layout::CountdownInTabOrder();
    realised_.resize(order.size());
    for (const ControlRow* row : order) {
        realised_[layout::CountdownIndexOf(*row)] = CreateControl(*row, this, window.font);
    }
}

QWidget* CountdownWindow::Control(std::string_view name) const {
    const auto rows = layout::CountdownControls();
    const auto it = std::ranges::find(rows, name, &ControlRow::name);
    return it == rows.end() ? nullptr : realised_[layout::CountdownIndexOf(*it)].widget;
}

void CountdownWindow::Bind(TForm2& form) {
    Unbind();
    binding_.Attach(form);
    for (const ControlRow& row : layout::CountdownControls()) {
        binding_.Bind(row, realised_[layout::CountdownIndexOf(row)], form.CountdownControl(row));
    }
    form.CountdownWindow.SetChangedObserver([this] { Follow(); });
    Follow();
}

void CountdownWindow::Unbind() {
    if (TForm2* form = binding_.Form()) form->CountdownWindow.SetChangedObserver({});
    binding_.Clear();
}

void CountdownWindow::Follow() {
    if (!binding_.Form()->CountdownWindow.Visible()) {
        hide();
        return;
    }
    if (isVisible()) return;
    Centre();
    show();
}

void CountdownWindow::Centre() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The window's own area, whatever frame the window manager adds.
    QRect place(QPoint(0, 0), size());
    place.moveCenter(screen->availableGeometry().center());
    setGeometry(place);
}

// The window closes when the model hides it, and not otherwise.
void CountdownWindow::closeEvent(QCloseEvent* event) {
    if (TForm2* form = binding_.Form(); form != nullptr && form->CountdownWindow.Visible()) {
        form->Input(form->CountdownWindow, user::CloseBox{});
    }
    const TForm2* form = binding_.Form();
    event->setAccepted(form == nullptr || !form->CountdownWindow.Visible());
}

} // namespace vesperon::qt
