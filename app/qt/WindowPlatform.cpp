#include "WindowPlatform.h"

#include <QGuiApplication>

#include <cstdlib>

namespace vesperon::qt {

std::string WindowPlatformFor(const EnvironmentLookup& environment) {
    if (!environment("QT_QPA_PLATFORM").empty()) return {};
    // XWayland publishes its display in DISPLAY; Qt goes to Wayland when it
    // finds a compositor's socket or the session says it is a Wayland one.
    const bool wayland = !environment("WAYLAND_DISPLAY").empty() || environment("XDG_SESSION_TYPE") == "wayland";
    if (!wayland || environment("DISPLAY").empty()) return {};
    return "xcb";
}

void ChooseWindowPlatform() {
    const std::string platform = WindowPlatformFor([](std::string_view name) {
        const char* value = std::getenv(std::string(name).c_str());
        return std::string(value == nullptr ? "" : value);
    });
    if (!platform.empty()) qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platform));
}

bool WindowsStayOnTop() {
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

} // namespace vesperon::qt
