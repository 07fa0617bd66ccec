#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vesperon::qt {

class StatusNotifierItemAdaptor;

// The tray icon as a StatusNotifierItem (org.kde.StatusNotifierItem), the
// D-Bus tray of KDE Plasma and of every panel that hosts such items: the
// object /StatusNotifierItem under a bus name of its own, registered with
// the session's org.kde.StatusNotifierWatcher.
//
// The program's own rather than Qt's: Qt 6.4 sends its application name
// ("vesperon") as the title, the whole two-line hint as the tool tip's
// title, scaled 16 and 22 pixel copies beside the icon's own images, and
// decides once per process whether to use such a tray at all, so a panel
// that starts after the program never gets the icon.
//
// Title "Vesperon"; the tool tip's title is the hint's first line and its
// text the rest; the pixmaps are the icon's own images. The host's
// Activate is one click; its context menu, middle click and scroll do
// nothing, as no mouse action but the click does on the icon.
class StatusNotifierItem final : public QObject {
public:
    StatusNotifierItem(QDBusConnection bus, const QIcon& icon, const QString& hint, std::function<void()> onClick);
    ~StatusNotifierItem() override;
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Whether the object and its bus name are there for a watcher to take.
    bool Exported() const { return exported_; }
    // Asks the watcher on the bus now to take the item: once, and again
    // each time a watcher starts. Asynchronous; an error is no failure (no
    // watcher, no icon).
    void Register();
    void SetHint(const QString& hint);

private:
    QDBusConnection bus_;
    QString service_;
    StatusNotifierItemAdaptor* adaptor_; // owned by this object
    bool exported_ = false;
};

} // namespace vesperon::qt
