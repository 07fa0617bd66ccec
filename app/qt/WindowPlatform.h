#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vesperon::qt {

// The environment as the program reads it: a variable's value, empty
// when it is unset.
using EnvironmentLookup = std::function<std::string(std::string_view name)>;

// The Qt platform the program asks for before Qt picks one: "xcb" on a
// Wayland session that has XWayland, where Qt would pick its Wayland plugin
// and the last countdown could not stay above the other windows (nor the
// main window keep its place); empty, for Qt's own choice, everywhere else
// and whenever the user has set QT_QPA_PLATFORM.
std::string WindowPlatformFor(const EnvironmentLookup& environment);

// Asks Qt for that platform: called before the application object is made.
void ChooseWindowPlatform();

// Whether the platform the program runs on keeps a window above the others
// when it asks: not Qt 6.4's Wayland plugin.
bool WindowsStayOnTop();

} // namespace vesperon::qt
