#include "MainWindow.h"

#include "Dialogs.h"
#include "MomentConversion.h"
#include "WindowDress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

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

    // The layout is in design pixels at 96 dpi; Qt's device-independent
    // pixels scale them in proportion on screens with other settings.
    resize(window.clientWidth, window.clientHeight);
    move(window.left, window.top);

    std::vector<QLabel*> labels;
    realised_.resize(layout::Controls().size());
    for (const ControlRow& row : layout::Controls()) {
        const ControlRow* parentRow = layout::ParentOf(row);
        QWidget* parent = parentRow == nullptr ? static_cast<QWidget*>(this) : Of(*parentRow).widget;
        Of(row) = CreateControl(row, parent, window.font);
        if (auto* label = qobject_cast<QLabel*>(Of(row).widget)) {
            label->adjustSize(); // labels size themselves to their text
            labels.push_back(label);
        }
    }
    // A field's label points a screen reader at the field it labels.
    for (const ControlRow& row : layout::Controls()) {
        if (row.label.empty() || row.kind == ControlKind::Label) continue;
        auto* label = static_cast<QLabel*>(Of(layout::Row(row.label)).widget);
        if (label->buddy() == nullptr) label->setBuddy(Of(row).widget);
    }
    // Labels are drawn on their parent's surface, beneath every control
    // with a window of its own.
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

const RealisedControl* MainWindow::Of(std::string_view name) const {
    const ControlRow* row = layout::Find(name);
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

// --- binding ---------------------------------------------------------------

void MainWindow::Bind(TForm2& form) {
    Unbind();
    form_ = &form;
    for (const ControlRow& row : layout::Controls()) {
        TControl& model = form.Control(row);
        QWidget* widget = Of(row).widget;
        switch (row.kind) {
        case ControlKind::Label: BindLabel(row, widget, model); break;
        case ControlKind::RadioButton: BindRadioButton(widget, model); break;
        case ControlKind::GroupBox:
        case ControlKind::RadioGroup: BindRadioGroup(Of(row), model); break;
        case ControlKind::TimePicker:
        case ControlKind::DatePicker: BindPicker(widget, model); break;
        case ControlKind::Edit: BindEdit(widget, model); break;
        case ControlKind::Panel: BindVisibility(widget, model); break;
        case ControlKind::Button: BindButton(widget, model); break;
        }
    }
}

void MainWindow::Unbind() {
    for (const QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
    for (TControl* model : observed_) {
        model->SetChangedObserver({});
        if (auto* picker = dynamic_cast<TDateTimePicker*>(model)) picker->SetAcceptor({});
    }
    observed_.clear();
    keys_.Clear();
    form_ = nullptr;
}

// Shows the model on its widget now and after every change of it.
template <typename Display>
void MainWindow::Observe(TControl& model, Display show) {
    auto mirror = [this, show] { Mirror(show); };
    model.SetChangedObserver(mirror);
    mirror();
    observed_.push_back(&model);
}

void MainWindow::BindVisibility(QWidget* widget, TControl& model) {
    Observe(model, [widget, &model] { widget->setVisible(model.Visible()); });
}

void MainWindow::BindLabel(const ControlRow& row, QWidget* widget, TControl& model) {
    auto* label = static_cast<QLabel*>(widget);
    auto& caption = dynamic_cast<TLabel&>(model);
    Observe(model, [&row, label, &caption] {
        const QString text = ToQString(caption.Caption());
        if (label->text() != text) {
            label->setText(text);
            label->adjustSize();
            // A value is announced with what it shows now.
            if (!row.accessibleName.empty()) label->setAccessibleName(AccessibleNameOf(row, caption.Caption()));
        }
        label->setVisible(caption.Visible());
    });
}

void MainWindow::BindRadioButton(QWidget* widget, TControl& model) {
    auto* button = static_cast<QRadioButton*>(widget);
    auto& radio = dynamic_cast<TRadioButton&>(model);
    Observe(model, [button, &radio] {
        if (button->isChecked() != radio.Checked()) {
            // An exclusive button cannot be unchecked on its own.
            button->setAutoExclusive(false);
            button->setChecked(radio.Checked());
            button->setAutoExclusive(true);
        }
        button->setVisible(radio.Visible());
    });
    connections_.push_back(connect(button, &QRadioButton::toggled, this, [this, button, &radio](bool checked) {
        // The checked button of a pair is the one Tab stops at.
        button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        if (mirroring_ || !checked) return;
        form_->Input(radio, user::Check{});
    }));
}

void MainWindow::BindRadioGroup(const RealisedControl& realised, TControl& model) {
    auto& group = dynamic_cast<TRadioGroup&>(model);
    QWidget* widget = realised.widget;
    const std::vector<QRadioButton*>& buttons = realised.items;
    QButtonGroup* exclusive = realised.exclusive;
    Observe(model, [widget, exclusive, &buttons, &group] {
        const std::int32_t index = group.ItemIndex();
        const bool none = index < 0 || static_cast<std::size_t>(index) >= buttons.size();
        if (exclusive != nullptr && none) {
            // "Nothing chosen" is a state an exclusive group cannot reach
            // by itself.
            exclusive->setExclusive(false);
            for (QRadioButton* b : buttons) b->setChecked(false);
            exclusive->setExclusive(true);
        } else if (!none) {
            buttons[static_cast<std::size_t>(index)]->setChecked(true);
        }
        widget->setVisible(group.Visible());
    });
    if (exclusive == nullptr) return;
    connections_.push_back(connect(exclusive, &QButtonGroup::idToggled, this, [this, &group](int id, bool checked) {
        if (mirroring_ || !checked) return;
        form_->Input(group, user::ChooseItem{id});
    }));
}

void MainWindow::BindPicker(QWidget* widget, TControl& model) {
    auto* editor = static_cast<QDateTimeEdit*>(widget);
    auto& picker = dynamic_cast<TDateTimePicker&>(model);
    // The editor's own range: a value outside it, it would quietly clamp.
    picker.SetAcceptor([editor, &picker](Moment value) {
        if (picker.Kind() == PickerKind::Time) {
            return editor->minimumTime() <= TimeOf(value) && TimeOf(value) <= editor->maximumTime();
        }
        return editor->minimumDate() <= DateOf(value) && DateOf(value) <= editor->maximumDate();
    });
    Observe(model, [editor, &picker] {
        const Moment value = picker.DateTime();
        if (picker.Kind() == PickerKind::Time) {
            if (editor->time() != TimeOf(value)) editor->setTime(TimeOf(value));
        } else if (editor->date() != DateOf(value)) {
            editor->setDate(DateOf(value));
        }
        editor->setVisible(picker.Visible());
    });
    connections_.push_back(connect(editor, &QDateTimeEdit::dateTimeChanged, this,
                                   [this, &picker](const QDateTime& edited) {
        if (mirroring_) return;
        form_->Input(picker, user::PickValue{MomentOf(edited.date(), edited.time())});
    }));
}

void MainWindow::BindEdit(QWidget* widget, TControl& model) {
    auto* edit = static_cast<QLineEdit*>(widget);
    auto& field = dynamic_cast<TEdit&>(model);
    Observe(model, [edit, &field] {
        const QString text = ToQString(field.Text());
        if (edit->text() != text) edit->setText(text);
        edit->setVisible(field.Visible());
    });
    connections_.push_back(connect(edit, &QLineEdit::textChanged, this, [this, &field](const QString& text) {
        if (mirroring_) return;
        form_->Input(field, user::EditText{text.toStdString()});
    }));
    if (form_->TakesKeyPresses(field)) keys_.Watch(*edit, field, *form_);
}

void MainWindow::BindButton(QWidget* widget, TControl& model) {
    BindVisibility(widget, model);
    connections_.push_back(connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
                                   [this, &model] { form_->Input(model, user::Click{}); }));
}

// --- the window as the handlers see it ---------------------------------------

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

// However the window closes (Cancel, the title bar, Alt+F4, the end of the
// session), the model disarms first; its own Close comes back here, and a
// second one does nothing.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (form_ != nullptr) form_->Close();
    event->accept();
    if (onClosed_) onClosed_();
}

} // namespace vesperon::qt
