#include "MainWindow.h"

#include "Dialogs.h"
#include "DigitKeys.h"
#include "MomentConversion.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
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

// Every control of the form that has a place in the window.
std::vector<TControl*> ModelControls(TForm2& f) {
    return {&f.Label1,  &f.Label2,  &f.RadioGroup1, &f.RadioButton1, &f.RadioButton2, &f.Label3,
            &f.RadioGroup2, &f.DateTimePicker1, &f.Label4, &f.Edit1, &f.Label5, &f.Edit2, &f.Edit3,
            &f.Label6,  &f.Label7,  &f.Label8,  &f.Panel1,  &f.Label9,  &f.Label10, &f.Label11,
            &f.Label12, &f.Label13, &f.Label14, &f.Label15, &f.Label16, &f.Label17, &f.Label18,
            &f.Button1, &f.Label22, &f.Button2, &f.Label23, &f.Label19, &f.Label20, &f.Label25,
            &f.DateTimePicker2};
}

TControl* FindModel(TForm2& form, std::string_view name) {
    for (TControl* control : ModelControls(form)) {
        if (control->Name() == name) return control;
    }
    return nullptr;
}

// Removes the time zone from a time format: a time picker edits the time
// of day only.
QString TimeOfDayFormat(QString format) {
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        out += c;
    }
    return out.trimmed();
}

// A two-digit year cannot tell the century when it is edited; the picker
// keeps the system's order and separators and shows the year in full.
QString ShortDateFormat(QString format) {
    if (!format.contains(QStringLiteral("yyyy"))) format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

// How the window system lays out the items of a radio group in one column:
// below the caption, sharing the height in equal rows, 8 px in.
QRect ItemPlace(int index, int count, QSize group, int lineHeight) {
    constexpr int kInset = 8;
    constexpr int kSideMargins = 10;
    constexpr int kBottomMargin = 5;
    const int free = group.height() - lineHeight - kBottomMargin;
    const int height = free / count;
    const int top = lineHeight + 1 + (free % count) / 2;
    return {kInset, top + index * height, group.width() - kSideMargins, height};
}

constexpr int kDesignLineHeight = 13;

} // namespace

QFont FontOf(const layout::Font& font) {
    QFont qfont(ToQString(font.family));
    qfont.setPixelSize(font.heightPx);
    qfont.setBold(font.style.bold);
    qfont.setItalic(font.style.italic);
    return qfont;
}

MainWindow::MainWindow() {
    Realise();
}

MainWindow::~MainWindow() {
    Unbind();
}

void MainWindow::Realise() {
    const layout::WindowRow& window = layout::kWindow;
    setObjectName(NameOf(window.name));
    setWindowTitle(ToQString(window.caption));
    setFont(FontOf(window.font));
    // The whole client area has the colour of a button face.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);

    // The layout is in design pixels at 96 dpi; Qt's device-independent
    // pixels scale them in proportion on screens with other settings.
    resize(window.clientWidth, window.clientHeight);
    move(window.left, window.top);

    std::vector<QLabel*> labels;
    for (const ControlRow& row : layout::Controls()) {
        QWidget* parent = row.parent.empty() ? static_cast<QWidget*>(this) : controls_.at(std::string(row.parent));
        QWidget* widget = Create(row, parent);
        widget->setObjectName(NameOf(row.name));
        if (row.font.family != window.font.family || row.font.heightPx != window.font.heightPx ||
            row.font.style.bold || row.font.style.italic) {
            widget->setFont(FontOf(row.font));
        }
        widget->move(row.left, row.top);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->adjustSize(); // labels size themselves to their text
            labels.push_back(label);
        } else {
            widget->resize(row.width, row.height);
        }
        widget->setVisible(row.visible);
        controls_.emplace(std::string(row.name), widget);
    }
    // Labels are drawn on their parent's surface, beneath every control
    // with a window of its own.
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) (*it)->lower();
    // Item positions depend on the group's final size.
    for (auto& [name, buttons] : items_) {
        QWidget* group = controls_.at(name);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            buttons[i]->setGeometry(ItemPlace(static_cast<int>(i), static_cast<int>(buttons.size()), group->size(),
                                              kDesignLineHeight));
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
    case ControlKind::GroupBox: {
        auto* frame = new QGroupBox(caption, parent);
        frame->setFocusPolicy(Qt::NoFocus);
        return frame;
    }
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
    auto* group = new QGroupBox(ToQString(row.caption), parent);
    group->setFocusPolicy(Qt::NoFocus);
    auto* exclusive = new QButtonGroup(group);
    std::vector<QRadioButton*>& buttons = items_[std::string(row.name)];
    int id = 0;
    for (std::string_view item : row.items) {
        if (item.empty()) continue;
        auto* button = new QRadioButton(ToQString(item), group);
        button->setObjectName(NameOf(row.name) + QStringLiteral(".Item") + QString::number(id));
        exclusive->addButton(button, id++);
        buttons.push_back(button);
    }
    itemGroups_.emplace(std::string(row.name), exclusive);
    return group;
}

void MainWindow::SetTabOrder() {
    std::vector<const ControlRow*> windowed;
    for (const ControlRow& row : layout::Controls()) {
        if (row.tabOrder != layout::kNoTabStop && row.parent.empty()) windowed.push_back(&row);
    }
    std::ranges::sort(windowed, {}, &ControlRow::tabOrder);
    for (std::size_t i = 1; i < windowed.size(); ++i) {
        QWidget::setTabOrder(controls_.at(std::string(windowed[i - 1]->name)),
                             controls_.at(std::string(windowed[i]->name)));
    }
}

QWidget* MainWindow::Control(std::string_view name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

const std::vector<QRadioButton*>& MainWindow::Items(std::string_view radioGroup) const {
    static const std::vector<QRadioButton*> kNone;
    const auto it = items_.find(radioGroup);
    return it == items_.end() ? kNone : it->second;
}

// --- binding ---------------------------------------------------------------

void MainWindow::Bind(TForm2& form) {
    Unbind();
    form_ = &form;
    for (const ControlRow& row : layout::Controls()) {
        TControl* model = FindModel(form, row.name);
        QWidget* widget = Control(row.name);
        if (model == nullptr || widget == nullptr) continue;
        switch (row.kind) {
        case ControlKind::Label: BindLabel(widget, *model); break;
        case ControlKind::RadioButton: BindRadioButton(widget, *model); break;
        case ControlKind::GroupBox:
        case ControlKind::RadioGroup: BindRadioGroup(row.name, *model); break;
        case ControlKind::TimePicker:
        case ControlKind::DatePicker: BindPicker(widget, *model); break;
        case ControlKind::Edit: BindEdit(widget, *model); break;
        case ControlKind::Panel:
        case ControlKind::Button: BindVisibility(widget, *model); break;
        }
        observed_.push_back(model);
    }
    BindHandlers();
}

void MainWindow::Unbind() {
    for (const QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
    for (TControl* model : observed_) model->SetChangedObserver({});
    observed_.clear();
    if (form_ != nullptr) {
        if (QWidget* edit = Control("Edit1")) edit->removeEventFilter(this);
    }
    form_ = nullptr;
}

void MainWindow::BindVisibility(QWidget* widget, TControl& model) {
    auto sync = [this, widget, &model] { Mirror([&] { widget->setVisible(model.Visible()); }); };
    model.SetChangedObserver(sync);
    sync();
}

void MainWindow::BindLabel(QWidget* widget, TControl& model) {
    auto* label = static_cast<QLabel*>(widget);
    auto& caption = dynamic_cast<TLabel&>(model);
    auto sync = [this, label, &caption] {
        Mirror([&] {
            const QString text = ToQString(caption.Caption());
            if (label->text() != text) {
                label->setText(text);
                label->adjustSize();
            }
            label->setVisible(caption.Visible());
        });
    };
    model.SetChangedObserver(sync);
    sync();
}

void MainWindow::BindRadioButton(QWidget* widget, TControl& model) {
    auto* button = static_cast<QRadioButton*>(widget);
    auto& radio = dynamic_cast<TRadioButton&>(model);
    auto sync = [this, button, &radio] {
        Mirror([&] {
            if (button->isChecked() != radio.Checked()) {
                // An exclusive button cannot be unchecked on its own.
                button->setAutoExclusive(false);
                button->setChecked(radio.Checked());
                button->setAutoExclusive(true);
            }
            button->setVisible(radio.Visible());
        });
    };
    model.SetChangedObserver(sync);
    sync();
    connections_.push_back(connect(button, &QRadioButton::toggled, this, [this, button, &radio](bool checked) {
        // The checked button of a pair is the one Tab stops at.
        button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        if (mirroring_ || !checked) return;
        radio.SetCheckedByUser();
    }));
}

void MainWindow::BindRadioGroup(std::string_view name, TControl& model) {
    auto& group = dynamic_cast<TRadioGroup&>(model);
    QWidget* widget = Control(name);
    const std::vector<QRadioButton*>& buttons = Items(name);
    const auto found = itemGroups_.find(name);
    QButtonGroup* exclusive = found == itemGroups_.end() ? nullptr : found->second;
    auto sync = [this, widget, exclusive, &buttons, &group] {
        Mirror([&] {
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
    };
    model.SetChangedObserver(sync);
    sync();
    if (exclusive == nullptr || form_ == nullptr) return;
    TForm2& form = *form_;
    connections_.push_back(connect(exclusive, &QButtonGroup::idToggled, this, [this, &group, &form](int id, bool checked) {
        if (mirroring_ || !checked) return;
        group.SetItemIndexByUser(id);
        if (&group == &form.RadioGroup2) {
            form.DispatchEvent([&form] { form.RadioGroup2Click(form.RadioGroup2); });
        }
    }));
}

void MainWindow::BindPicker(QWidget* widget, TControl& model) {
    auto* editor = static_cast<QDateTimeEdit*>(widget);
    auto& picker = dynamic_cast<TDateTimePicker&>(model);
    auto sync = [this, editor, &picker] {
        Mirror([&] {
            const Moment value = picker.DateTime();
            if (picker.Kind() == PickerKind::Time) {
                if (editor->time() != TimeOf(value)) editor->setTime(TimeOf(value));
            } else if (editor->date() != DateOf(value)) {
                editor->setDate(DateOf(value));
            }
            editor->setVisible(picker.Visible());
        });
    };
    model.SetChangedObserver(sync);
    sync();
    if (form_ == nullptr) return;
    TForm2& form = *form_;
    connections_.push_back(connect(editor, &QDateTimeEdit::dateTimeChanged, this,
                                   [this, &picker, &form, sync](const QDateTime& edited) {
        if (mirroring_) return;
        form.DispatchEvent([&] { picker.SetShownPartByUser(MomentOf(edited.date(), edited.time())); });
        // A refused value leaves the model as it was: show that again.
        sync();
    }));
}

void MainWindow::BindEdit(QWidget* widget, TControl& model) {
    auto* edit = static_cast<QLineEdit*>(widget);
    auto& field = dynamic_cast<TEdit&>(model);
    auto sync = [this, edit, &field] {
        Mirror([&] {
            const QString text = ToQString(field.Text());
            if (edit->text() != text) edit->setText(text);
            edit->setVisible(field.Visible());
        });
    };
    model.SetChangedObserver(sync);
    sync();
    connections_.push_back(connect(edit, &QLineEdit::textChanged, this, [this, &field](const QString& text) {
        if (mirroring_) return;
        field.SetTextByUser(text.toStdString());
    }));
}

void MainWindow::BindHandlers() {
    TForm2& form = *form_;
    connections_.push_back(connect(static_cast<QPushButton*>(Control("Button1")), &QPushButton::clicked, this,
                                   [&form] { form.DispatchEvent([&form] { form.Button1Click(form.Button1); }); }));
    connections_.push_back(connect(static_cast<QPushButton*>(Control("Button2")), &QPushButton::clicked, this,
                                   [&form] { form.DispatchEvent([&form] { form.Button2Click(form.Button2); }); }));
    Control("Edit1")->installEventFilter(this);
}

// Each character typed into the hours field passes its key-press handler
// first; a character the handler discards is not inserted.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (form_ == nullptr || event->type() != QEvent::KeyPress || watched != Control("Edit1")) {
        return QWidget::eventFilter(watched, event);
    }
    const std::optional<char16_t> typed = TypedCharacter(*static_cast<QKeyEvent*>(event));
    if (!typed) return false;
    char16_t key = *typed;
    TForm2& form = *form_;
    form.DispatchEvent([&form, &key] { form.Edit1KeyPress(form.Edit1, key); });
    return key == 0;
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

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (onClosed_) onClosed_();
}

} // namespace vesperon::qt
