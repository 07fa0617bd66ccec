#include "CountdownWindow.h"

#include "Dialogs.h"
#include "WindowDress.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace vesperon::qt {

using layout::ControlRow;

CountdownWindow::CountdownWindow() {
    // A tool window stays out of the task bar and, with the hint, above the
    // others. Shown, it asks the window manager for no focus (a user time
    // of 0); it still takes focus from a click, so its buttons work.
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
    std::vector<const ControlRow*> order;
    for (const ControlRow& row : layout::CountdownControls()) order.push_back(&row);
    std::ranges::stable_sort(order, {}, [](const ControlRow* row) { return row->tabOrder; });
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
    form_ = &form;
    for (const ControlRow& row : layout::CountdownControls()) {
        TControl& model = form.CountdownControl(row);
        QWidget* widget = realised_[layout::CountdownIndexOf(row)].widget;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            auto& caption = dynamic_cast<TLabel&>(model);
            const auto show = [label, &caption] {
                const QString text = ToQString(caption.Caption());
                if (label->text() != text) {
                    label->setText(text);
                    // The sentence is its own name, announced as it is now.
                    label->setAccessibleName(text);
                }
                label->setVisible(caption.Visible());
            };
            model.SetChangedObserver(show);
            show();
        } else {
            const auto show = [widget, &model] { widget->setVisible(model.Visible()); };
            model.SetChangedObserver(show);
            show();
            connections_.push_back(connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
                                           [this, &model] { form_->Input(model, user::Click{}); }));
        }
        observed_.push_back(&model);
    }
    form.CountdownWindow.SetChangedObserver([this] { Follow(); });
    Follow();
}

void CountdownWindow::Unbind() {
    for (const QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
    for (TControl* model : observed_) model->SetChangedObserver({});
    observed_.clear();
    if (form_ != nullptr) form_->CountdownWindow.SetChangedObserver({});
    form_ = nullptr;
}

void CountdownWindow::Follow() {
    if (!form_->CountdownWindow.Visible()) {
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

// The window's own close box means Cancel. The window closes when the
// model hides it, and not otherwise.
void CountdownWindow::closeEvent(QCloseEvent* event) {
    if (form_ != nullptr && form_->CountdownWindow.Visible()) {
        form_->Input(form_->CountdownWindow, user::CloseBox{});
    }
    if (form_ != nullptr && form_->CountdownWindow.Visible()) {
        event->ignore();
    } else {
        event->accept();
    }
}

} // namespace vesperon::qt
