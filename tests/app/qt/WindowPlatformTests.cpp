// The Qt platform the program asks for, from the environment it starts in:
// XWayland where a Wayland session has it, and never against the user's
// own QT_QPA_PLATFORM.
#include "WindowPlatform.h"

#include <QTest>

#include <map>
#include <string>

class WindowPlatformTests : public QObject {
    Q_OBJECT

    using Environment = std::map<std::string, std::string, std::less<>>;

private Q_SLOTS:
    void platformForTheSession_data() {
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QString>("platform");
        const Environment wayland{{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}};
        Environment withXWayland = wayland;
        withXWayland["DISPLAY"] = ":0";
        const auto plus = [](Environment environment, const std::string& name, const std::string& value) {
            environment[name] = value;
            return environment;
        };

        QTest::newRow("Wayland with XWayland") << withXWayland << "xcb";
        QTest::newRow("only a compositor's socket, with XWayland")
            << Environment{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}} << "xcb";
        QTest::newRow("only the session type, with XWayland")
            << Environment{{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}} << "xcb";
        QTest::newRow("Wayland without XWayland") << wayland << "";
        QTest::newRow("an X11 session") << Environment{{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}} << "";
        QTest::newRow("no display at all") << Environment{} << "";
        QTest::newRow("the user asks for Wayland") << plus(withXWayland, "QT_QPA_PLATFORM", "wayland") << "";
        QTest::newRow("the user asks for a list") << plus(withXWayland, "QT_QPA_PLATFORM", "wayland;xcb") << "";
        QTest::newRow("the user asks for X11 without XWayland") << plus(wayland, "QT_QPA_PLATFORM", "xcb") << "";
        // Qt reads an empty value as none.
        QTest::newRow("an empty choice") << plus(withXWayland, "QT_QPA_PLATFORM", "") << "xcb";
        QTest::newRow("an empty DISPLAY") << plus(wayland, "DISPLAY", "") << "";
    }

    void platformForTheSession() {
        QFETCH(Environment, environment);
        QFETCH(QString, platform);
        const std::string chosen = vesperon::qt::WindowPlatformFor([&environment](std::string_view name) {
            const auto it = environment.find(name);
            return it == environment.end() ? std::string() : it->second;
        });
        QCOMPARE(QString::fromStdString(chosen), platform);
    }
};

QTEST_GUILESS_MAIN(WindowPlatformTests)
#include "WindowPlatformTests.moc"
