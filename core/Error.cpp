/*
 * Defines the Error exception with its kind name, and the report text built from a message.
 */
#include "Error.h"

#include <utility>

namespace vesperon {

Error::Error(const std::string& message, std::string kind)
    : std::runtime_error(message), kind_(std::move(kind)) {}

std::string ErrorReportText(std::string_view message) {
    std::string text(message);
    // Compared as unsigned bytes, so a message ending in a non-ASCII character also gains "."; an
    // empty one stays empty.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
        text += '.';
    }
    return text;
}

} // namespace vesperon
