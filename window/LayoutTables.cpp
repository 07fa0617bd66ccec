#include "Layout.h"

#include "Error.h"
#include "Texts.h"
#include "Warnings.h"

#include <algorithm>
#include <string>

// The two windows as designed: every control's name, kind, place, caption,
// font and tab order, as data. Front ends build their widgets from these
// rows and nothing else, so both programs look alike.
namespace vesperon::layout {
namespace {

using K = ControlKind;
constexpr std::array<std::string_view, 2> kNoItems{};
constexpr std::string_view kWin{};
constexpr std::string_view kNone{};

// name, kind, parent, left, top, width, height, caption, items, visible,
// checked, font, tab order, tab stop, accessible name, label
constexpr std::array kControls{
    ControlRow{"Label1", K::Label, kWin, 8, 8, 190, 40, "Vesperon 2", kNoItems, true, false, kBannerFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label2", K::Label, kWin, 8, 61, 189, 13, "Select the action you want to perform :", kNoItems, true, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label3", K::Label, kWin, 8, 184, 171, 13, "Select the trigger you want to use :", kNoItems, true, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label4", K::Label, kWin, 176, 221, 114, 13, "Select a date and time :", kNoItems, false, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label5", K::Label, kWin, 176, 264, 250, 13, "Set shutdown delay in hours, minutes and seconds :", kNoItems, false, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label6", K::Label, kWin, 176, 283, 7, 13, "H", kNoItems, false, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label7", K::Label, kWin, 239, 283, 8, 13, "M", kNoItems, false, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label8", K::Label, kWin, 303, 283, 6, 13, "S", kNoItems, false, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label22", K::Label, kWin, 188, 324, 54, 13, "Time Left : ", kNoItems, true, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label23", K::Label, kWin, 248, 324, 61, 13, kNotSelected, kNoItems, true, false, kWindowFont, kNoTabStop, false, "Time Left", "Label22"},
    ControlRow{"Label19", K::Label, kWin, 8, 324, 38, 13, "Status :", kNoItems, true, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label20", K::Label, kWin, 52, 324, 50, 13, kNotActive, kNoItems, true, false, kWindowFont, kNoTabStop, false, "Status", "Label19"},
    ControlRow{"Label25", K::Label, kWin, 376, 245, 6, 13, "0", kNoItems, false, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"RadioGroup1", K::GroupBox, kWin, 8, 88, 132, 81, "Select", kNoItems, true, false, kWindowFont, 0, false, kNone, kNone},
    ControlRow{"RadioButton1", K::RadioButton, kWin, 27, 112, 94, 17, "Shutdown", kNoItems, true, true, kWindowFont, 1, true, kNone, kNone},
    ControlRow{"RadioButton2", K::RadioButton, kWin, 27, 142, 94, 17, "Restart", kNoItems, true, false, kWindowFont, 2, false, kNone, kNone},
    ControlRow{"RadioGroup2", K::RadioGroup, kWin, 8, 216, 132, 89, "Select", {"Set Time", "Set Delay"}, true, false, kWindowFont, 3, true, kNone, kNone},
    ControlRow{"DateTimePicker1", K::TimePicker, kWin, 176, 240, 97, 21, "", kNoItems, false, false, kWindowFont, 4, true, "Time", "Label4"},
    ControlRow{"Edit1", K::Edit, kWin, 192, 283, 41, 21, "0", kNoItems, false, false, kWindowFont, 5, true, "Hours", "Label6"},
    ControlRow{"Edit2", K::Edit, kWin, 255, 283, 42, 21, "0", kNoItems, false, false, kWindowFont, 6, true, "Minutes", "Label7"},
    ControlRow{"Edit3", K::Edit, kWin, 319, 283, 42, 21, "0", kNoItems, false, false, kWindowFont, 7, true, "Seconds", "Label8"},
    ControlRow{"Panel1", K::Panel, kWin, 216, 8, 265, 207, "", kNoItems, true, false, kWindowFont, 8, false, kNone, kNone},
    ControlRow{"Label9", K::Label, "Panel1", 176, 5, 78, 13, "Compact Help", kNoItems, true, false, kBoldItalicFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label10", K::Label, "Panel1", 15, 21, 81, 13, "select action : ", kNoItems, true, false, kBoldFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label11", K::Label, "Panel1", 24, 40, 185, 13, "Shutdown : Shuts down the computer.", kNoItems, true, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label12", K::Label, "Panel1", 23, 59, 158, 13, "Restart : Restarts the computer.", kNoItems, true, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label13", K::Label, "Panel1", 15, 78, 86, 13, "Select trigger : ", kNoItems, true, false, kBoldFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label14", K::Label, "Panel1", 24, 97, 207, 13, "Set Time : Set a time to perform shutdown.", kNoItems, true, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label15", K::Label, "Panel1", 24, 116, 218, 13, "Set Delay : Set a delay to perform shutdown.", kNoItems, true, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label16", K::Label, "Panel1", 39, 135, 45, 13, "H : Hours", kNoItems, true, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label17", K::Label, "Panel1", 39, 154, 55, 13, "M : Minutes", kNoItems, true, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Label18", K::Label, "Panel1", 39, 173, 56, 13, "S : Seconds", kNoItems, true, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"Button1", K::Button, kWin, 430, 324, 75, 25, "Activate", kNoItems, true, false, kWindowFont, 9, true, kNone, kNone},
    ControlRow{"Button2", K::Button, kWin, 349, 324, 75, 25, "Cancel", kNoItems, true, false, kWindowFont, 10, true, kNone, kNone},
    ControlRow{"DateTimePicker2", K::DatePicker, kWin, 285, 240, 97, 21, "", kNoItems, false, false, kWindowFont, 11, true, "Date", "Label4"},
};

// The sentence is its own accessible name; Cancel comes first in tab order.
constexpr std::array kCountdownControls{
    ControlRow{"CountdownLabel", K::Label, kWin, 12, 16, 276, 13, "", kNoItems, true, false, kWindowFont, kNoTabStop, false, kNone, kNone},
    ControlRow{"PostponeButton", K::Button, kWin, 88, 46, 120, 25, kPostponeCaption, kNoItems, true, false, kWindowFont, 1, true, kNone, kNone},
    ControlRow{"CancelButton", K::Button, kWin, 213, 46, 75, 25, "Cancel", kNoItems, true, false, kWindowFont, 0, true, kNone, kNone},
};

} // namespace

std::span<const ControlRow> CountdownControls() {
    return kCountdownControls;
}

const ControlRow& CountdownRow(std::string_view name) {
    const auto it = std::ranges::find(kCountdownControls, name, &ControlRow::name);
    if (it == kCountdownControls.end()) throw Error("The countdown window has no control " + std::string(name));
    return *it;
}

std::size_t CountdownIndexOf(const ControlRow& row) {
    return static_cast<std::size_t>(&row - kCountdownControls.data());
}

std::span<const ControlRow> Controls() {
    return kControls;
}

} // namespace vesperon::layout
