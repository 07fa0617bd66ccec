#pragma once

#include <QKeyEvent>

#include <optional>

namespace vesperon::qt {

// The character a key press types into an edit field, as the window
// system delivers it to a key-press handler: Enter is 13, Escape 27,
// Backspace 8, Ctrl with a letter its control code (Ctrl+V is 22).
// Keys that type nothing (arrows, Delete, Tab, function keys, Alt
// combinations, a modifier alone) give none and keep their usual effect.
std::optional<char16_t> TypedCharacter(const QKeyEvent& event);

} // namespace vesperon::qt
