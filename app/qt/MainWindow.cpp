#include "MainWindow.h"

#include "Dialogs.h"
#include "DigitKeys.h"
#include "GroupFrame.h"
#include "MomentConversion.h"
#include "PickerFormats.h"
#include "WindowDress.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include <algorithm>
#include <array>
#include <limits>

namespace vesperon::qt {
namespace {

using layout::ControlKind;
using layout::ControlRow;

QString NameOf(std::string_view name) {
    return ToQString(name);
}

constexpr int kDesignLineHeight = 13;

QString AccessibleNameOf(const ControlRow& row, std::string_view shown) {
    return ToQString(layout::AccessibleName(row, shown));
}

} // namespace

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
        QWidget* widget = Create(row, parent);
        widget->setObjectName(NameOf(row.name));
        if (row.font != window.font) widget->setFont(FontOf(row.font));
        widget->move(row.left, row.top);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->adjustSize(); // labels size themselves to their text
            labels.push_back(label);
        } else {
            widget->resize(row.width, row.height);
        }
        widget->setVisible(row.visible);
        if (!row.accessibleName.empty()) widget->setAccessibleName(AccessibleNameOf(row, row.caption));
        Of(row).widget = widget;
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
    for (const ControlRow& row : layout::Controls()) {
        const Realised& group = Of(row);
        for (std::size_t i = 0; i < group.items.size(); ++i) {
            const layout::Rect place = layout::ItemPlace(row, i, group.widget->width(), group.widget->height(),
                                                         kDesignLineHeight);
            group.items[i]->setGeometry(place.left, place.top, place.width, place.height);
        }
    }
    SetTabOrder();
}

QWidget* MainWindow::Create(const ControlRow& row, QWidget* parent) {
    const QString caption = ToQString(row.caption);
    switch (row.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(caption, parent);
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case ControlKind::GroupBox:
        return new GroupFrame(caption, parent);
    case ControlKind::RadioButton: {
        auto* button = new QRadioButton(caption, parent);
        button->setChecked(row.checked);
        button->setFocusPolicy(row.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        return button;
    }
    case ControlKind::RadioGroup:
        return CreateRadioGroup(row, parent);
    case ControlKind::TimePicker: {
        auto* picker = new QTimeEdit(parent);
        picker->setDisplayFormat(TimeOfDayFormat(QLocale::system().timeFormat(QLocale::LongFormat)));
        picker->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        picker->setCalendarPopup(false);
        picker->setTimeRange(QTime(0, 0), QTime(23, 59, 59, 999));
        picker->setDateTime(QDateTime(DateOf(TForm2::kPickerDesignValue), TimeOf(TForm2::kPickerDesignValue)));
        return picker;
    }
    case ControlKind::DatePicker: {
        auto* picker = new QDateEdit(parent);
        picker->setDisplayFormat(ShortDateFormat(QLocale::system().dateFormat(QLocale::ShortFormat)));
        picker->setCalendarPopup(true);
        // No limits of the program's own: the widest range Qt's editor takes.
        picker->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
        picker->setDate(DateOf(TForm2::kPickerDesignValue));
        return picker;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(caption, parent);
        edit->setMaxLength(std::numeric_limits<int>::max());
        edit->setAcceptDrops(false);
        return edit;
    }
    case ControlKind::Panel: {
        auto* panel = new QFrame(parent);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(1);
        panel->setFocusPolicy(Qt::NoFocus);
        return panel;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(caption, parent);
        button->setAutoDefault(false);
        return button;
    }
    }
    return new QWidget(parent);
}

QWidget* MainWindow::CreateRadioGroup(const ControlRow& row, QWidget* parent) {
    auto* group = new GroupFrame(ToQString(row.caption), parent);
    auto* exclusive = new QButtonGroup(group);
    Realised& realised = Of(row);
    realised.exclusive = exclusive;
    int id = 0;
    for (std::string_view item : row.items) {
        if (item.empty()) continue;
        auto* button = new QRadioButton(ToQString(item), group);
        button->setObjectName(NameOf(row.name) + QStringLiteral(".Item") + QString::number(id));
        exclusive->addButton(button, id++);
        realised.items.push_back(button);
    }
    return group;
}

void MainWindow::SetTabOrder() {
    const std::vector<const ControlRow*> windowed = layout::InTabOrder();
    for (std::size_t i = 1; i < windowed.size(); ++i) {
        QWidget::setTabOrder(Of(*windowed[i - 1]).widget, Of(*windowed[i]).widget);
    }
}

const MainWindow::Realised* MainWindow::Of(std::string_view name) const {
    const ControlRow* row = layout::Find(name);
    return row == nullptr ? nullptr : &realised_[layout::IndexOf(*row)];
}

QWidget* MainWindow::Control(std::string_view name) const {
    const Realised* realised = Of(name);
    return realised == nullptr ? nullptr : realised->widget;
}

const std::vector<QRadioButton*>& MainWindow::Items(std::string_view radioGroup) const {
    static const std::vector<QRadioButton*> kNone;
    const Realised* realised = Of(radioGroup);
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
    for (const auto& [field, model] : keyed_) field->removeEventFilter(this);
    keyed_.clear();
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

void MainWindow::BindRadioGroup(Realised& realised, TControl& model) {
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
    if (form_->TakesKeyPresses(field)) {
        edit->installEventFilter(this);
        keyed_.emplace_back(edit, &field);
    }
}

void MainWindow::BindButton(QWidget* widget, TControl& model) {
    BindVisibility(widget, model);
    connections_.push_back(connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
                                   [this, &model] { form_->Input(model, user::Click{}); }));
}

// Each character typed into a field with a key-press handler passes the
// handler first; a character the handler discards is not inserted.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto field = std::ranges::find(keyed_, watched, &std::pair<QObject*, TControl*>::first);
    if (form_ == nullptr || event->type() != QEvent::KeyPress || field == keyed_.end()) {
        return QWidget::eventFilter(watched, event);
    }
    const std::optional<char16_t> typed = TypedCharacter(*static_cast<QKeyEvent*>(event));
    if (!typed) return false;
    return form_->Input(*field->second, user::KeyPress{*typed}) == 0;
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
