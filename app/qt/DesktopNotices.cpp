#include "DesktopNotices.h"

#include "DesktopEntry.h"
#include "Dialogs.h"
#include "Layout.h"

#include <QDBusAbstractInterface>
#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImage>

namespace vesperon::qt {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr int kImageSize = 48;
constexpr uchar kNormalUrgency = 1;
constexpr uchar kCriticalUrgency = 2;
constexpr int kServerDefaultTimeout = -1;
constexpr int kNeverExpires = 0;
} // namespace

// The server as the program sees it: its two signals, which Qt subscribes
// to on the bus once something connects to them.
class NotificationServer final : public QDBusAbstractInterface {
    Q_OBJECT
public:
    NotificationServer(const QDBusConnection& bus, QObject* parent)
        : QDBusAbstractInterface(kService, kPath, kInterface, bus, parent) {
        setTimeout(DesktopNotices::kCallTimeoutMs);
    }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);
};

DesktopNotices::DesktopNotices(QDBusConnection bus, QIcon icon, TrayMessages tray)
    : bus_(std::move(bus)), icon_(std::move(icon)), tray_(std::move(tray)) {
    if (!bus_.isConnected()) state_ = Server::Absent;
}

// The server's signals are subscribed to with the first notice, not at
// start-up: most runs give none, and the subscription is a round trip to
// the bus.
void DesktopNotices::Connect() {
    server_ = std::make_unique<NotificationServer>(bus_, nullptr);
    connect(server_.get(), &NotificationServer::ActionInvoked, this, &DesktopNotices::Answered);
    connect(server_.get(), &NotificationServer::NotificationClosed, this, &DesktopNotices::Closed);
}

DesktopNotices::~DesktopNotices() = default;

void DesktopNotices::ShowNotice(const Notice& notice) {
    besideCountdown_.reset();
    formCritical_ = notice.critical;
    Give(notice);
}

void DesktopNotices::WithdrawNotice() {
    besideCountdown_.reset();
    formCritical_ = false;
    Withdraw();
}

void DesktopNotices::ShowBesideCountdown(const QString& sentence) {
    if (formCritical_ || besideCountdown_ == sentence) return;
    besideCountdown_ = sentence;
    Give({sentence.toStdString(), true});
}

void DesktopNotices::CountdownClosed() {
    if (!besideCountdown_) return;
    besideCountdown_.reset();
    Withdraw();
}

void DesktopNotices::Give(const Notice& notice) {
    withdrawOnReply_ = false;
    pending_ = notice;
    if (!bus_.isConnected()) {
        state_ = Server::Absent;
    } else {
        if (server_ == nullptr) Connect();
        // A server may have come since the last notice went to the tray.
        if (state_ == Server::Absent) state_ = Server::Unknown;
    }
    Pump();
}

void DesktopNotices::Withdraw() {
    pending_.reset();
    TakeFromTray();
    if (notifying_) {
        withdrawOnReply_ = true;
    } else {
        CloseShown();
    }
}

// Sends the notice waiting, once the server has said what it shows and
// has named the notification before it.
void DesktopNotices::Pump() {
    if (!pending_) return;
    switch (state_) {
    case Server::Unknown: AskCapabilities(); return;
    case Server::Asking: return;
    case Server::Absent: {
        const Notice notice = *pending_;
        pending_.reset();
        ShowInTray(notice);
        return;
    }
    case Server::Present:
        if (notifying_) return;
        const Notice notice = *pending_;
        pending_.reset();
        Send(notice);
        return;
    }
}

void DesktopNotices::AskCapabilities() {
    state_ = Server::Asking;
    auto* watcher = new QDBusPendingCallWatcher(server_->asyncCall(QStringLiteral("GetCapabilities")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QStringList> reply = *call;
        if (reply.isError()) {
            state_ = Server::Absent;
        } else {
            state_ = Server::Present;
            actions_ = reply.value().contains(QStringLiteral("actions"));
        }
        Pump();
    });
}

void DesktopNotices::Send(const Notice& notice) {
    QStringList actions;
    if (actions_ && form_ != nullptr) {
        for (const TButton* answer : form_->NoticeAnswers()) {
            actions << ToQString(answer->Name()) << ToQString(answer->Caption());
        }
    }
    const QString title = ToQString(layout::kApplicationTitle);
    const QList<QVariant> arguments{title,
                                    id_,
                                    QString(),
                                    title,
                                    ToQString(notice.text),
                                    actions,
                                    HintsOf(notice),
                                    notice.critical ? kNeverExpires : kServerDefaultTimeout};
    TakeFromTray();
    notifying_ = true;
    auto* watcher = new QDBusPendingCallWatcher(
        server_->asyncCallWithArgumentList(QStringLiteral("Notify"), arguments), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notice](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        notifying_ = false;
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isError()) {
            // The server went away: ask again next time, and show this one
            // in the tray.
            id_ = 0;
            state_ = Server::Unknown;
            if (!withdrawOnReply_) ShowInTray(notice);
        } else {
            id_ = reply.value();
        }
        if (withdrawOnReply_) {
            withdrawOnReply_ = false;
            CloseShown();
        }
        Pump();
    });
}

void DesktopNotices::CloseShown() {
    if (id_ == 0) return;
    // No reply is awaited: a notification already gone is no failure.
    QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, QString::fromLatin1(kInterface),
                                                        QStringLiteral("CloseNotification"));
    close << id_;
    bus_.send(close);
    id_ = 0;
}

void DesktopNotices::TakeFromTray() {
    if (!inTray_) return;
    inTray_ = false;
    if (tray_.withdraw) tray_.withdraw();
}

void DesktopNotices::ShowInTray(const Notice& notice) {
    if (!tray_.show) return;
    inTray_ = true;
    tray_.show(notice);
}

void DesktopNotices::Answered(uint id, const QString& key) {
    if (id == 0 || id != id_ || form_ == nullptr) return;
    if (TButton* answer = form_->NoticeAnswer(key.toStdString())) form_->Input(*answer, user::Click{});
}

void DesktopNotices::Closed(uint id, uint) {
    if (id == id_) id_ = 0;
}

QVariantMap DesktopNotices::HintsOf(const Notice& notice) const {
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(notice.critical ? kCriticalUrgency : kNormalUrgency));
    hints.insert(QStringLiteral("desktop-entry"), DesktopEntryId());
    const QImage image = icon_.pixmap(kImageSize).toImage().convertToFormat(QImage::Format_RGBA8888);
    if (!image.isNull()) {
        // (iiibiiay): width, height, row stride, alpha, bits per sample,
        // channels, the pixels.
        QDBusArgument pixels;
        pixels.beginStructure();
        pixels << image.width() << image.height() << static_cast<int>(image.bytesPerLine()) << true << 8 << 4
               << QByteArray(reinterpret_cast<const char*>(image.constBits()), static_cast<int>(image.sizeInBytes()));
        pixels.endStructure();
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(pixels));
    }
    return hints;
}

} // namespace vesperon::qt

#include "DesktopNotices.moc"
