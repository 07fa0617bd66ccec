// One kind of Qt widget for each kind of control in the layout tables, set
// up to act as the designed control does: a label shows its text as plain
// text, a field takes text of any length and no drops, a picker shows the
// system's format and starts at the design's value. Both windows create
// their widgets here, so a kind is made the same way in either.
#include "ControlWidgets.h"

#include "Dialogs.h"
#include "GroupFrame.h"
#include "MomentConversion.h"
#include "PickerFormats.h"
#include "TForm2.h"
#include "WindowDress.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>

#include <limits>

namespace vesperon::qt {
namespace {

using layout::ControlKind;
using layout::ControlRow;

// The caption line a radio group's items are placed below, in design pixels.
constexpr int kDesignLineHeight = 13;

QWidget* CreateRadioGroup(const ControlRow& row, QWidget* parent, RealisedControl& realised) {
    auto* group = new GroupFrame(ToQString(row.caption), parent);
    realised.exclusive = new QButtonGroup(group);
    int id = 0;
    for (std::string_view item : row.items) {
        if (item.empty()) continue;
        auto* button = new QRadioButton(ToQString(item), group);
        button->setObjectName(ToQString(row.name) + QStringLiteral(".Item") + QString::number(id));
        realised.exclusive->addButton(button, id++);
        realised.items.push_back(button);
    }
    return group;
}

QWidget* CreateOfKind(const ControlRow& row, QWidget* parent, RealisedControl& realised) {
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
        return CreateRadioGroup(row, parent, realised);
    case ControlKind::TimePicker: {
        auto* picker = new QTimeEdit(parent);
        picker->setDisplayFormat(TimeOfDayFormat(QLocale::system().timeFormat(QLocale::LongFormat)));
        picker->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        picker->setCalendarPopup(false);
        picker->setTimeRange(FirstPickerTime(), LastPickerTime());
        picker->setDateTime(QDateTime(DateOf(TForm2::kPickerDesignValue), TimeOf(TForm2::kPickerDesignValue)));
        return picker;
    }
    case ControlKind::DatePicker: {
        auto* picker = new QDateEdit(parent);
        picker->setDisplayFormat(ShortDateFormat(QLocale::system().dateFormat(QLocale::ShortFormat)));
        picker->setCalendarPopup(true);
        picker->setDateRange(FirstPickerDate(), LastPickerDate());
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

} // namespace

RealisedControl CreateControl(const ControlRow& row, QWidget* parent, const layout::Font& windowFont) {
    RealisedControl realised;
    QWidget* widget = CreateOfKind(row, parent, realised);
    realised.widget = widget;
    widget->setObjectName(ToQString(row.name));
    if (row.font != windowFont) widget->setFont(FontOf(row.font));
    widget->setGeometry(row.left, row.top, row.width, row.height);
    widget->setVisible(row.visible);
    if (!row.accessibleName.empty()) widget->setAccessibleName(AccessibleNameOf(row, row.caption));
    return realised;
}

void PlaceItems(const ControlRow& row, const RealisedControl& group) {
    for (std::size_t i = 0; i < group.items.size(); ++i) {
        const layout::Rect place =
            layout::ItemPlace(row, i, group.widget->width(), group.widget->height(), kDesignLineHeight);
        group.items[i]->setGeometry(place.left, place.top, place.width, place.height);
    }
}

QString AccessibleNameOf(const ControlRow& row, std::string_view shown) {
    return ToQString(layout::AccessibleName(row, shown));
}

} // namespace vesperon::qt
