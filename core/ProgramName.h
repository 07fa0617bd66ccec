#pragma once

#include <string_view>

// The program's name as users see it: the tray hint, the version line, the
// reason given for an idle-sleep hold. Written once.
namespace vesperon {

inline constexpr std::string_view kProgramName = "Vesperon";

} // namespace vesperon
