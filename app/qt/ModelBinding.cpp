// The model is the one source of truth, so a widget only shows it: each
// model's change observer redraws its widget whole, at once when bound and
// after every change, and leaves alone what already shows (a field's text
// set again would put its cursor at the end). What the user does goes
// straight to the form's entry point; a widget's signal raised by such a
// redraw is not the user's and goes nowhere.
#include "ModelBinding.h"

#include "Dialogs.h"
#include "MomentConversion.h"
#include "PickerFormats.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vesperon::qt {

using layout::ControlKind;
using layout::ControlRow;

namespace {

// A value the picker's editor would quietly clamp is refused instead.
bool WithinRange(const TDateTimePicker& picker, Moment value, QTime firstTime, QTime lastTime, QDate firstDate,
                 QDate lastDate) {
    if (picker.Kind() == PickerKind::Time) return firstTime <= TimeOf(value) && TimeOf(value) <= lastTime;
    return firstDate <= DateOf(value) && DateOf(value) <= lastDate;
}

} // namespace

void ModelBinding::Attach(TForm2& form) {
    Clear();
    form_ = &form;
}

void ModelBinding::Bind(const ControlRow& row, const RealisedControl& widgets, TControl& model) {
    QWidget* widget = widgets.widget;
    switch (row.kind) {
    case ControlKind::Label: BindLabel(row, widget, model); break;
    case ControlKind::RadioButton: BindRadioButton(widget, model); break;
    case ControlKind::GroupBox:
    case ControlKind::RadioGroup: BindRadioGroup(widgets, model); break;
    case ControlKind::TimePicker:
    case ControlKind::DatePicker: BindPicker(widget, model); break;
    case ControlKind::Edit: BindEdit(widget, model); break;
    case ControlKind::Panel: BindVisibility(widget, model); break;
    case ControlKind::Button: BindButton(widget, model); break;
    }
}

void ModelBinding::WaitForWidgets(TControl& model) {
    // The range its editor will be made with.
    if (auto* picker = dynamic_cast<TDateTimePicker*>(&model)) {
        picker->SetAcceptor([picker](Moment value) {
            return WithinRange(*picker, value, FirstPickerTime(), LastPickerTime(), FirstPickerDate(), LastPickerDate());
        });
    }
    observed_.push_back(&model);
}

void ModelBinding::Clear() {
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
void ModelBinding::Observe(TControl& model, Display show) {
    auto mirror = [this, show] {
        Mirror(show);
        if (afterChange_) afterChange_();
    };
    model.SetChangedObserver(mirror);
    mirror();
    observed_.push_back(&model);
}

void ModelBinding::BindVisibility(QWidget* widget, TControl& model) {
    Observe(model, [widget, &model] { widget->setVisible(model.Visible()); });
}

void ModelBinding::BindLabel(const ControlRow& row, QWidget* widget, TControl& model) {
    auto* label = static_cast<QLabel*>(widget);
    auto& caption = dynamic_cast<TLabel&>(model);
    Observe(model, [rule = labels_, &row, label, &caption] {
        const QString text = ToQString(caption.Caption());
        if (label->text() != text) {
            label->setText(text);
            if (rule.fitsText) label->adjustSize();
            // A value is announced with what it shows now.
            if (rule.namedByText) {
                label->setAccessibleName(text);
            } else if (!row.accessibleName.empty()) {
                label->setAccessibleName(AccessibleNameOf(row, caption.Caption()));
            }
        }
        label->setVisible(caption.Visible());
    });
}

void ModelBinding::BindRadioButton(QWidget* widget, TControl& model) {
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
    Connect(button, &QRadioButton::toggled, [this, button, &radio](bool checked) {
        // The checked button of a pair is the one Tab stops at.
        button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        if (mirroring_ || !checked) return;
        form_->Input(radio, user::Check{});
    });
}

void ModelBinding::BindRadioGroup(const RealisedControl& realised, TControl& model) {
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
    Connect(exclusive, &QButtonGroup::idToggled, [this, &group](int id, bool checked) {
        if (mirroring_ || !checked) return;
        form_->Input(group, user::ChooseItem{id});
    });
}

void ModelBinding::BindPicker(QWidget* widget, TControl& model) {
    auto* editor = static_cast<QDateTimeEdit*>(widget);
    auto& picker = dynamic_cast<TDateTimePicker&>(model);
    // The editor's own range, whatever it is now.
    picker.SetAcceptor([editor, &picker](Moment value) {
        return WithinRange(picker, value, editor->minimumTime(), editor->maximumTime(), editor->minimumDate(),
                           editor->maximumDate());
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
    Connect(editor, &QDateTimeEdit::dateTimeChanged, [this, &picker](const QDateTime& edited) {
        if (mirroring_) return;
        form_->Input(picker, user::PickValue{MomentOf(edited.date(), edited.time())});
    });
}

void ModelBinding::BindEdit(QWidget* widget, TControl& model) {
    auto* edit = static_cast<QLineEdit*>(widget);
    auto& field = dynamic_cast<TEdit&>(model);
    Observe(model, [edit, &field] {
        const QString text = ToQString(field.Text());
        if (edit->text() != text) edit->setText(text);
        edit->setVisible(field.Visible());
    });
    Connect(edit, &QLineEdit::textChanged, [this, &field](const QString& text) {
        if (mirroring_) return;
        form_->Input(field, user::EditText{text.toStdString()});
    });
    if (form_->TakesKeyPresses(field)) keys_.Watch(*edit, field, *form_);
}

void ModelBinding::BindButton(QWidget* widget, TControl& model) {
    BindVisibility(widget, model);
    Connect(static_cast<QPushButton*>(widget), &QPushButton::clicked,
            [this, &model] { form_->Input(model, user::Click{}); });
}

} // namespace vesperon::qt
