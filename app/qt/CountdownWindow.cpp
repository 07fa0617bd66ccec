// The countdown must be seen without getting in the way: a tool window
// stays out of the task bar and, with the hint, above the others; shown,
// it asks the window manager for no focus, yet still takes it from a
// click, so its buttons work. It has no owner, so showing it never shows
// the main window. Its close box is one more way to answer Cancel.
//
// It must be heard too, yet a window that takes no focus is not read for
// that: a screen reader reads the window that becomes active. What Orca
// does speak of a window that only comes into view is a notification
// ("notification", the title, then the text of its plain labels: the
// sentence), so to assistive technology the window is a notification. Qt
// tells AT-SPI of each window it shows (state "showing" set, from the
// window, with its role), so each opening is spoken once, and nothing more
// while it stays. Neither QAccessible::Alert (Qt's AT-SPI bridge sends
// nothing for it) nor the alert role (Orca reads an alert window when it
// becomes active) would be heard.
#include "CountdownWindow.h"

#include "WindowDress.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace vesperon::qt {

using layout::ControlRow;

namespace {

// Qt asks each factory, the last installed first, for the accessible
// side of every object; this one answers for the countdown only.
QAccessibleInterface* CountdownAccessible(const QString& /*className*/, QObject* object) {
    auto* window = dynamic_cast<CountdownWindow*>(object);
    return window == nullptr ? nullptr : new QAccessibleWidget(window, QAccessible::Notification);
}

} // namespace

CountdownWindow::CountdownWindow() {
    // Before anything asks for the window's accessible side. Qt keeps one
    // entry per install: removing ours first keeps one, however many
    // windows are made, and it answers for no other object.
    QAccessible::removeFactory(&CountdownAccessible);
    QAccessible::installFactory(&CountdownAccessible);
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
    binding_.SetAfterChange([this] { TellFollower(); });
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
    } else if (!isVisible()) {
        Centre();
        show();
    }
    TellFollower();
}

void CountdownWindow::TellFollower() {
    if (!follower_) return;
    const auto* sentence = qobject_cast<const QLabel*>(Control("CountdownLabel"));
    follower_(isVisible(), sentence == nullptr ? QString() : sentence->text());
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
