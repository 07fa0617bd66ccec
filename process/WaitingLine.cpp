/*
 * Draws the waiting line. Without a terminal, only the first line is written. On a terminal, each
 * Show fits the line to the width and draws it, unless it comes within a second of the last
 * drawing; then it is kept in waiting_, and End draws that kept line before the closing line end.
 */
#include "WaitingLine.h"

#include <utility>

namespace vesperon::process {
namespace {

constexpr std::string_view kEraseToEnd = "\x1b[K";

// The first `columns - 1` characters (the last column is left free: some
// terminals wrap as soon as it is written), never cutting a UTF-8 sequence.
std::string Fitted(std::string_view line, std::size_t columns) {
    if (columns < 2) return std::string(line);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Continuation bytes (10xxxxxx) start no character, so the cut always falls before a lead
        // byte. With columns 5, the fifth character's lead byte is where it cuts, keeping four
        // characters.
        if ((static_cast<unsigned char>(line[i]) & 0xC0U) == 0x80U) continue;
        if (++characters == columns) return std::string(line.substr(0, i));
    }
    return std::string(line);
}

std::size_t CharacterCount(std::string_view line) {
    std::size_t characters = 0;
    for (const char c : line) characters += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    return characters;
}

} // namespace

WaitingLine::WaitingLine(std::function<void(std::string_view)> write, std::function<std::uint64_t()> nowMs,
                         std::optional<LineTerminal> terminal)
    : write_(std::move(write)), nowMs_(std::move(nowMs)), terminal_(std::move(terminal)) {}

void WaitingLine::Show(std::string_view line) {
    if (!terminal_) {
        if (!shown_) write_(std::string(line) + "\n");
        shown_ = true;
        return;
    }
    const std::size_t columns = terminal_->columns ? terminal_->columns() : 0;
    std::string fitted = Fitted(line, columns);
    // A line that comes too soon is kept rather than dropped, so End can still show the latest
    // one.
    if (shown_ && nowMs_() - drawnAtMs_ < kRedrawMs) {
        waiting_ = std::move(fitted);
        return;
    }
    waiting_.clear();
    Draw(fitted);
}

void WaitingLine::Draw(const std::string& line) {
    drawnAtMs_ = nowMs_();
    // An unchanged line writes nothing, yet it still restarts the one-second count.
    if (shown_ && line == drawn_) return;
    std::string text = shown_ ? "\r" + line : line;
    if (shown_ && terminal_->clear == LineTerminal::Clear::EraseCode) text += kEraseToEnd;
    if (shown_ && terminal_->clear == LineTerminal::Clear::Spaces) {
        const std::size_t now = CharacterCount(line);
        const std::size_t before = CharacterCount(drawn_);
        // Spaces blank the old line's longer tail, then as many backspaces bring the cursor back
        // to the new line's end.
        if (before > now) text += std::string(before - now, ' ') + std::string(before - now, '\b');
    }
    shown_ = true;
    drawn_ = line;
    write_(text);
}

void WaitingLine::End(std::string_view last) {
    if (terminal_ && shown_) {
        if (!waiting_.empty()) Draw(std::exchange(waiting_, {}));
        write_("\n");
    }
    if (!last.empty()) write_(std::string(last) + "\n");
}

} // namespace vesperon::process
