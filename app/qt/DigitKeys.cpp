#include "DigitKeys.h"

namespace vesperon::qt {
namespace {
constexpr char16_t kBackspace = 8;
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kEscape = 27;
constexpr char16_t kDelete = 127;
} // namespace

std::optional<char16_t> TypedCharacter(const QKeyEvent& event) {
    const int key = event.key();
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;

    if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kCarriageReturn;
    case Qt::Key_Escape:
        return kEscape;
    case Qt::Key_Backspace:
        return (modifiers & Qt::ControlModifier) ? kDelete : kBackspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return std::nullopt; // moves the focus, types nothing
    default:
        break;
    }
    if (modifiers & Qt::ControlModifier) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<char16_t>(key - Qt::Key_A + 1);
        if (key >= Qt::Key_BracketLeft && key <= Qt::Key_BracketRight) {
            return static_cast<char16_t>(key - Qt::Key_BracketLeft + kEscape);
        }
        return std::nullopt;
    }
    const QString text = event.text();
    if (text.isEmpty() || !text.at(0).isPrint()) return std::nullopt;
    return text.at(0).unicode();
}

} // namespace vesperon::qt
