#pragma once

#include "Waiting.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The waiting line on standard error. On a terminal it is one line drawn
// again in place as the wait goes (a carriage return, the line, then the
// rest of the old one cleared), at most once a second, and cut to the
// terminal's width so it never wraps onto a second row that a carriage
// return cannot reach; nothing is ever blanked first, so it never flickers.
// Anywhere else (a log, a pipe) it is the first line and the last, each
// once, so a log stays readable.
namespace vesperon::process {

struct LineTerminal {
    // How the rest of the old line is cleared: the terminal's "erase to the
    // end of the line", or spaces over it (a Windows console without
    // terminal sequences).
    enum class Clear { EraseCode, Spaces };
    Clear clear = Clear::EraseCode;
    std::function<std::size_t()> columns; // 0 when unknown
};

class WaitingLine final : public ILineOut {
public:
    // `write` puts text on standard error as it is (with its line ends);
    // `nowMs` is any clock that runs on. No terminal: a line a call.
    WaitingLine(std::function<void(std::string_view)> write, std::function<std::uint64_t()> nowMs,
                std::optional<LineTerminal> terminal);

    void Show(std::string_view line) override;
    void End(std::string_view last) override;

    static constexpr std::uint64_t kRedrawMs = 1000;

private:
    void Draw(const std::string& line);

    std::function<void(std::string_view)> write_;
    std::function<std::uint64_t()> nowMs_;
    std::optional<LineTerminal> terminal_;
    bool shown_ = false;
    std::string drawn_;         // on a terminal, what the line shows now
    std::string waiting_;       // a line that came too soon after the last drawing
    std::uint64_t drawnAtMs_ = 0;
};

} // namespace vesperon::process
