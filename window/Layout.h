#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Texts.h"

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
    friend constexpr bool operator==(const FontStyle&, const FontStyle&) = default;
};

struct Font {
    std::string_view family;
    int heightPx;    // character height in pixels at the design dpi
    int centipoints; // the same height in hundredths of a point, which other dpis scale
    bool ansiCharset;
    FontStyle style;
    // The font to use where `family` is not installed, nullptr for the
    // system's own choice.
    const Font* fallback = nullptr;
    friend constexpr bool operator==(const Font&, const Font&) = default;
};

// The window's texts are 8 points: 11 pixels at 96 dpi.
inline constexpr Font kWindowFont{"Tahoma", 11, 800, false, {}};
inline constexpr Font kBoldFont{"Tahoma", 11, 800, false, {true, false}};
inline constexpr Font kBoldItalicFont{"Tahoma", 11, 800, false, {true, true}};
// Kartika comes with a language's supplemental fonts on Windows 10 and 11
// and is often missing. The banner then takes the window's own face, at
// the size at which "Vesperon 2" fits the banner's 190 x 40 box: 24
// points, which is a whole number of pixels at 100, 125, 150 and 200 %.
inline constexpr Font kBannerFallbackFont{"Tahoma", 32, 2400, false, {}};
inline constexpr Font kBannerFont{"Kartika", 35, 2625, true, {}, &kBannerFallbackFont};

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
    // What a screen reader calls a control whose caption does not name it
    // ("" when the caption does): a field or picker, or a label showing a
    // value. The name of a control that has a label of its own begins with
    // that label's caption.
    std::string_view accessibleName;
    std::string_view label; // the row of the label it stands beside, "" when none
};

struct WindowRow {
    std::string_view name;
    std::string_view className;
    std::string_view caption;
    int left, top, clientWidth, clientHeight;
    Font font;
};

inline constexpr WindowRow kWindow{"Form2", "TForm2", kProgramName, 0, 0, 513, 357, kWindowFont};
inline constexpr std::string_view kApplicationTitle = kProgramName;

// The last countdown before the action: a small window of its own, on top
// of the others, placed by the front end (centred on the screen).
inline constexpr WindowRow kCountdownWindow{"CountdownWindow", "TCountdownWindow", kProgramName, 0, 0, 300, 84,
                                            kWindowFont};
// Its controls, in creation order; their parent "" is that window.
std::span<const ControlRow> CountdownControls();
const ControlRow& CountdownRow(std::string_view name);
std::size_t CountdownIndexOf(const ControlRow& row);
// The countdown's controls in the order they are made and stacked: the
// sentence, which takes no focus, then the buttons in tab order (Cancel
// first).
std::vector<const ControlRow*> CountdownInTabOrder();

// Every control, in creation order (which is also the drawing order).
std::span<const ControlRow> Controls();

// The row of a control by name, nullptr when there is none.
const ControlRow* Find(std::string_view name);
// The row of a control the window is known to have; an unknown name is a
// programming error and raises.
const ControlRow& Row(std::string_view name);
// Where a control's row stands in Controls(), so a front end can keep its
// widgets in a vector beside the table.
std::size_t IndexOf(const ControlRow& row);
// The row of the control a row lies on, nullptr for the window itself.
const ControlRow* ParentOf(const ControlRow& row);

// The window's controls that have windows of their own (all but the
// labels), in tab order: the order Tab follows and the order they stack in.
std::vector<const ControlRow*> InTabOrder();
// A radio button right after another one in tab order shares its group:
// the arrow keys move between them and Tab stops at the checked one.
bool JoinsPreviousGroup(const ControlRow& row);

// The name a screen reader announces for a control, given the text it
// shows: a value's name followed by the value ("Status: Not Active"), the
// table's name for a field or picker, and else the caption itself.
std::string AccessibleName(const ControlRow& row, std::string_view shown);

// Design pixels at another dpi, rounded to the nearest pixel.
int Scaled(int designPixels, int dpi);
// A font's character height in pixels at a dpi: its size in points
// scaled and rounded once (8 points are 11 pixels at 96 dpi but 16, not
// 17, at 144), as the design's own height was.
int FontHeight(const Font& font, int dpi);

struct Rect {
    int left, top, width, height;
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The radio group's items.
std::size_t ItemCount(const ControlRow& group);
// Where a radio group puts an item, as the window system lays them out in
// one column: below the caption line, sharing the height left in equal
// rows, 8 px in from the frame. The group's size and the caption's line
// height are in screen pixels at the given dpi.
Rect ItemPlace(const ControlRow& group, std::size_t index, int groupWidth, int groupHeight, int lineHeight,
               int dpi = kDesignDpi);

} // namespace vesperon::layout
