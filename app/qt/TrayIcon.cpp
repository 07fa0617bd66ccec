#include "TrayIcon.h"

#include <QMetaObject>

namespace vesperon::qt {

TrayIcon::TrayIcon(const QIcon& icon, const QString& hint, std::function<void()> onClick)
    : icon_(icon), onClick_(std::move(onClick)) {
    icon_.setToolTip(hint);
    connect(&icon_, &QSystemTrayIcon::activated, this, &TrayIcon::Activated);
}

void TrayIcon::Show() {
    icon_.show();
}

bool TrayIcon::Docked() const {
    return QSystemTrayIcon::isSystemTrayAvailable() && icon_.isVisible();
}

void TrayIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (!pending_) {
            pending_ = true;
            QMetaObject::invokeMethod(this, &TrayIcon::ClickIfStillPending, Qt::QueuedConnection);
        }
        break;
    case QSystemTrayIcon::DoubleClick:
        pending_ = false;
        break;
    default:
        break;
    }
}

void TrayIcon::ClickIfStillPending() {
    if (!pending_) return;
    pending_ = false;
    if (onClick_) onClick_();
}

} // namespace vesperon::qt
