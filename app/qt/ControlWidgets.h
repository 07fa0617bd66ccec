#pragma once

#include "Layout.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QString>
#include <QWidget>

#include <string_view>
#include <vector>

namespace vesperon::qt {

// The widgets of one row of a layout table.
struct RealisedControl {
    QWidget* widget = nullptr;
    std::vector<QRadioButton*> items; // a radio group's item buttons
    QButtonGroup* exclusive = nullptr; // and what keeps them exclusive
};

// The widget of a row, on `parent`, as the table describes it: of its kind,
// named after its control, in its place and size, in its font where that
// is not the window's, shown or hidden, with its accessible name.
RealisedControl CreateControl(const layout::ControlRow& row, QWidget* parent, const layout::Font& windowFont);

// Places a radio group's items in the group's present size.
void PlaceItems(const layout::ControlRow& row, const RealisedControl& group);

QString AccessibleNameOf(const layout::ControlRow& row, std::string_view shown);

} // namespace vesperon::qt
