#pragma once

#include <string>
#include <string_view>

// What the command prints about itself: its usage and its version.
namespace vesperon::cli {

// The usage, and one line for each option.
std::string HelpText();

// What --version prints; the version comes from the build.
std::string VersionText(std::string_view version);

} // namespace vesperon::cli
