#pragma once

#include "StatusNotifierItem.h"
#include "TrayIcon.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace vesperon::qt {

class StatusNotifierWatcher;

// The program's one tray icon, in the notification area the desktop has:
// a StatusNotifierItem while the session bus has a StatusNotifierWatcher
// with a host registered (KDE Plasma, and the panels that host such
// items), else the XEmbed icon of QSystemTrayIcon (X11 panels; Qt docks it
// whenever such an area appears). It follows the watcher and its hosts as
// they come and go, so the icon moves to a panel that starts after the
// program, and back, never showing in both.
//
// Only the XEmbed kind is made through Qt's tray, and only once the
// watcher has said no host is there: Qt 6.4 picks its own D-Bus tray,
// once for the whole process, when the first QSystemTrayIcon is made with
// a host on the bus.
class DesktopTray final : public QObject {
public:
    DesktopTray(QDBusConnection bus, QIcon icon, QString hint, std::function<void()> onClick);
    ~DesktopTray() override;
    DesktopTray(const DesktopTray&) = delete;
    DesktopTray& operator=(const DesktopTray&) = delete;

    // The icon shows as soon as the bus has said which kind it takes.
    void Show();
    void SetHint(const QString& hint);
    // The XEmbed icon while it is docked, for the notification area's own
    // messages; nullptr otherwise (a StatusNotifierItem has none).
    QSystemTrayIcon* MessageIcon();

    // How long the watcher may take to say whether a host is there.
    static constexpr int kCallTimeoutMs = 5'000;

private:
    enum class Kind { XEmbed, Item };

    void Look();
    void Use(Kind kind);

    QDBusConnection bus_;
    QIcon icon_;
    QString hint_;
    std::function<void()> onClick_;
    std::unique_ptr<QDBusServiceWatcher> owner_;
    std::unique_ptr<StatusNotifierWatcher> watcher_;
    std::unique_ptr<TrayIcon> xembed_;
    std::unique_ptr<StatusNotifierItem> item_;
    std::uint64_t question_ = 0; // the latest look; older answers are stale
};

} // namespace vesperon::qt
