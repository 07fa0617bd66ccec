#pragma once

#include "Layout.h"
#include "TForm2.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace vesperon::testing {

namespace detail {

inline std::string ControlState(const TControl& control) {
    std::string line = control.Name() + (control.Visible() ? " shown" : " hidden");
    if (const auto* label = dynamic_cast<const TLabel*>(&control)) return line + ", caption '" + label->Caption() + "'";
    if (const auto* field = dynamic_cast<const TEdit*>(&control)) return line + ", text '" + field->Text() + "'";
    if (const auto* radio = dynamic_cast<const TRadioButton*>(&control)) {
        return line + ", '" + radio->Caption() + "'" + (radio->Checked() ? " checked" : " unchecked");
    }
    if (const auto* group = dynamic_cast<const TRadioGroup*>(&control)) {
        return line + ", '" + group->Caption() + "' item " + std::to_string(group->ItemIndex());
    }
    if (const auto* button = dynamic_cast<const TButton*>(&control)) return line + ", '" + button->Caption() + "'";
    if (const auto* picker = dynamic_cast<const TDateTimePicker*>(&control)) {
        // To the millisecond: a Moment counts days.
        return line + ", value " + std::to_string(std::llround(picker->DateTime() * 86'400'000.0)) + " ms";
    }
    return line;
}

} // namespace detail

// What the window shows the user, one line per thing: every control of the
// layout table (through the model's own list of them), the countdown
// window and its controls, the tray icon's hint and the two timers. Two
// readings compare as lists of lines.
inline std::vector<std::string> WhatTheWindowShows(const TForm2& form) {
    std::vector<std::string> lines;
    for (const layout::ControlRow& row : layout::Controls()) lines.push_back(detail::ControlState(form.Control(row)));
    lines.push_back(std::string("CountdownWindow") + (form.CountdownWindow.Visible() ? " shown" : " hidden"));
    for (const layout::ControlRow& row : layout::CountdownControls()) {
        lines.push_back(detail::ControlState(form.CountdownControl(row)));
    }
    lines.push_back("TrayIcon1 hint '" + form.TrayIcon1.Hint() + "'");
    const auto timer = [&lines](const char* name, const TTimer& t) {
        lines.push_back(name + std::string(t.Enabled() ? " enabled" : " disabled") + ", interval " +
                        std::to_string(t.GetInterval()));
    };
    timer("Timer1", form.Timer1);
    timer("Timer2", form.Timer2);
    return lines;
}

// The lines of two readings that differ, as "before -> after".
inline std::vector<std::string> ChangesBetween(const std::vector<std::string>& before,
                                               const std::vector<std::string>& after) {
    std::vector<std::string> changes;
    for (std::size_t i = 0; i < before.size() || i < after.size(); ++i) {
        const std::string was = i < before.size() ? before[i] : "(nothing)";
        const std::string is = i < after.size() ? after[i] : "(nothing)";
        if (was != is) changes.push_back(was + " -> " + is);
    }
    return changes;
}

} // namespace vesperon::testing
