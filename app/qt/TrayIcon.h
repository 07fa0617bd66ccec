#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

namespace vesperon::qt {

// The notification-area icon. A left click calls onClick; a double click
// counts as one click, and no other mouse action does anything.
//
// Qt reports a left press as Trigger and the second press of a double
// click as Trigger followed at once by DoubleClick. The click is therefore
// taken on the next turn of the event loop, and a DoubleClick arriving
// before then withdraws it.
class TrayIcon final : public QObject {
public:
    TrayIcon(const QIcon& icon, const QString& hint, std::function<void()> onClick);

    // Shows the icon where the desktop has a notification area; without
    // one the program goes on without it (and Qt docks the icon should a
    // notification area appear later).
    void Show();
    bool Docked() const;
    QSystemTrayIcon& Icon() { return icon_; }

private:
    void Activated(QSystemTrayIcon::ActivationReason reason);
    void ClickIfStillPending();

    QSystemTrayIcon icon_;
    std::function<void()> onClick_;
    bool pending_ = false;
};

} // namespace vesperon::qt
