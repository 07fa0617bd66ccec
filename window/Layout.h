#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vesperon::layout {

// The window as designed at 96 dots per inch; front ends scale every
// figure in proportion on other settings.
inline constexpr int kDesignDpi = 96;

enum class ControlKind {
    Label,
    GroupBox,     // a radio group with no items, used only as a frame
    RadioButton,
    RadioGroup,
    TimePicker,   // date-time picker showing the time of day, spin arrows
    DatePicker,   // date-time picker showing the short date, drop-down calendar
    Edit,
    Panel,        // raised, no caption
    Button,
};

struct FontStyle {
    bool bold = false;
    bool italic = false;
};

struct Font {
    std::string_view family;
    int heightPx; // character height in pixels at the design dpi
    bool ansiCharset;
    FontStyle style;
};

inline constexpr Font kWindowFont{"Tahoma", 11, false, {}};
inline constexpr Font kBannerFont{"Kartika", 35, true, {}};
inline constexpr Font kBoldFont{"Tahoma", 11, false, {true, false}};
inline constexpr Font kBoldItalicFont{"Tahoma", 11, false, {true, true}};

inline constexpr int kNoTabStop = -1;

struct ControlRow {
    std::string_view name;
    ControlKind kind;
    std::string_view parent; // "" is the window itself
    int left, top, width, height;
    std::string_view caption; // caption, text, or the picker's empty text
    std::array<std::string_view, 2> items; // radio group items, empty when none
    bool visible;
    bool checked;
    Font font;
    int tabOrder;       // order among its parent's windowed controls, kNoTabStop for labels
    bool tabStop;
};

struct WindowRow {
    std::string_view name;
    std::string_view className;
    std::string_view caption;
    int left, top, clientWidth, clientHeight;
    Font font;
};

inline constexpr WindowRow kWindow{"Form2", "TForm2", "Vesperon", 0, 0, 513, 357, kWindowFont};
inline constexpr std::string_view kApplicationTitle = "Vesperon";

// Every control, in creation order (which is also the drawing order).
std::span<const ControlRow> Controls();

// The row of a control by name, nullptr when there is none.
const ControlRow* Find(std::string_view name);

} // namespace vesperon::layout
