#pragma once

#include <string>
#include <string_view>

// Text from outside (an argument, an answer over the bus or the pipe) as it
// may be shown in a terminal or a message box: nothing in it can move the
// cursor, clear the screen, change colours or reorder what is shown.
namespace vesperon {

enum class LineBreaks { Replace, Keep };

// Each character a terminal acts on instead of showing it becomes "?": the
// C0 controls and DEL, the C1 controls (U+0080 to U+009F), and the marks
// that turn text around (the bidirectional embeddings, overrides and
// isolates, U+202A to U+202E and U+2066 to U+2069, and the direction marks
// U+200E, U+200F and U+061C). A byte that does not belong to valid UTF-8 is
// shown as \xHH, never as itself. With LineBreaks::Keep a line feed stays.
std::string PrintableText(std::string_view text, LineBreaks breaks = LineBreaks::Replace);

} // namespace vesperon
