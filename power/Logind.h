#pragma once

// logind's names on the system bus, the same for every part of the program
// that speaks to it (the exit request here, the idle-sleep hold in the Qt
// front end).
namespace vesperon::power {

inline constexpr const char* kLogindService = "org.freedesktop.login1";
inline constexpr const char* kLogindPath = "/org/freedesktop/login1";
inline constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";

} // namespace vesperon::power
