#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vesperon {

// Every failure the user can meet travels as an Error carrying the text the
// error report shows, and the name of its kind for the start-up failure box.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::string kind = "Exception");
    const std::string& Kind() const noexcept { return kind_; }

private:
    std::string kind_;
};

// The text of the error report: the message with "." appended unless it
// already ends in "." or a character that sorts before it ("!", a blank, ...).
std::string ErrorReportText(std::string_view message);

} // namespace vesperon
