#include "DesktopTray.h"

#include <QDBusAbstractInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

namespace vesperon::qt {

namespace {
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
constexpr char kWatcherInterface[] = "org.kde.StatusNotifierWatcher";
} // namespace

// The watcher's two signals about its hosts, which Qt subscribes to on the
// bus once something connects to them, whoever owns the name by then.
class StatusNotifierWatcher final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    explicit StatusNotifierWatcher(const QDBusConnection& bus)
        : QDBusAbstractInterface(kWatcher, kWatcherPath, kWatcherInterface, bus, nullptr) {}

Q_SIGNALS:
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();
};

DesktopTray::DesktopTray(QDBusConnection bus, QIcon icon, QString hint, std::function<void()> onClick)
    : bus_(std::move(bus)), icon_(std::move(icon)), hint_(std::move(hint)), onClick_(std::move(onClick)) {}

DesktopTray::~DesktopTray() = default;

void DesktopTray::Show() {
    if (!bus_.isConnected()) {
        Use(Kind::XEmbed);
        return;
    }
    owner_ = std::make_unique<QDBusServiceWatcher>(kWatcher, bus_, QDBusServiceWatcher::WatchForOwnerChange);
    connect(owner_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                if (!owner.isEmpty()) {
                    Look();
                    return;
                }
                ++question_; // an answer on its way is from the watcher gone
                Use(Kind::XEmbed);
            });
    watcher_ = std::make_unique<StatusNotifierWatcher>(bus_);
    connect(watcher_.get(), &StatusNotifierWatcher::StatusNotifierHostRegistered, this, &DesktopTray::Look);
    connect(watcher_.get(), &StatusNotifierWatcher::StatusNotifierHostUnregistered, this, &DesktopTray::Look);
    Look();
}

// Asks the watcher whether a host shows its items; no watcher (or no
// answer in time) is no host.
void DesktopTray::Look() {
    const std::uint64_t question = ++question_;
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcher, kWatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QString::fromLatin1(kWatcherInterface) << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(get, kCallTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        if (question != question_) return;
        const QDBusPendingReply<QDBusVariant> reply = *answered;
        const bool hosted = !reply.isError() && reply.value().variant().toBool();
        Use(hosted ? Kind::Item : Kind::XEmbed);
    });
}

void DesktopTray::Use(Kind kind) {
    if (kind == Kind::Item) {
        xembed_.reset();
        if (item_ == nullptr) item_ = std::make_unique<StatusNotifierItem>(bus_, icon_, hint_, onClick_);
        if (item_->Exported()) {
            // Again each time: a watcher that started anew knows no items.
            item_->Register();
            return;
        }
        kind = Kind::XEmbed;
    }
    item_.reset();
    // XEmbed is an X11 protocol: on Wayland the D-Bus tray is all there is.
    if (kind != Kind::XEmbed || QGuiApplication::platformName() != QStringLiteral("xcb")) return;
    if (xembed_ != nullptr) return;
    xembed_ = std::make_unique<TrayIcon>(icon_, hint_, onClick_);
    xembed_->Show();
}

void DesktopTray::SetHint(const QString& hint) {
    hint_ = hint;
    if (xembed_ != nullptr) xembed_->Icon().setToolTip(hint);
    if (item_ != nullptr) item_->SetHint(hint);
}

QSystemTrayIcon* DesktopTray::MessageIcon() {
    return xembed_ != nullptr && xembed_->Docked() ? &xembed_->Icon() : nullptr;
}

} // namespace vesperon::qt

#include "DesktopTray.moc"
