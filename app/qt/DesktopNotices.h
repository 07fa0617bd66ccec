#pragma once

#include "ModelInterfaces.h"
#include "TForm2.h"

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QDBusPendingCallWatcher;

namespace vesperon::qt {

// Where the desktop has no notification server: the tray icon's own
// message, if there is a tray.
struct TrayMessages {
    std::function<void(const Notice&)> show;
    std::function<void()> withdraw;
};

class NotificationServer;

// The notices before the action as desktop notifications
// (org.freedesktop.Notifications on the session bus), with the program's
// icon and, where the server shows actions, the countdown's two answers;
// a notice replaces the one shown before it, and the last one is marked
// critical. An answer chosen reaches the form as a click on the button
// it names. Where no server answers, the tray's message instead (each
// notice asks the bus again, so a server that comes later is used).
//
// Every call is asynchronous: a slow or missing server never holds up
// the program, and the notices keep their order (a notice given while one
// is still on its way follows once the server has named the first).
class DesktopNotices final : public QObject, public INotices {
public:
    DesktopNotices(QDBusConnection bus, QIcon icon, TrayMessages tray);
    ~DesktopNotices() override;
    DesktopNotices(const DesktopNotices&) = delete;
    DesktopNotices& operator=(const DesktopNotices&) = delete;

    // Where answers go; the form must stay alive until Unbind().
    void Bind(TForm2& form) { form_ = &form; }
    void Unbind() { form_ = nullptr; }

    void ShowNotice(const Notice& notice) override;
    void WithdrawNotice() override;

    // Where the countdown window cannot be kept above the others: its
    // sentence as a critical notice beside it, with the same two answers,
    // following it as it counts down, until the window closes or the form
    // gives a notice of its own. The form's own last notice, critical
    // already, stays instead while it is out.
    void ShowBesideCountdown(const QString& sentence);
    void CountdownClosed();

    // How long the server may take to answer, in milliseconds.
    static constexpr int kCallTimeoutMs = 5'000;

private:
    enum class Server { Unknown, Asking, Absent, Present };

    void Connect();
    void Give(const Notice& notice);
    void Withdraw();
    void Pump();
    void AskCapabilities();
    void Send(const Notice& notice);
    void CloseShown();
    void ShowInTray(const Notice& notice);
    void TakeFromTray();
    void Answered(uint id, const QString& key);
    void Closed(uint id, uint reason);
    QVariantMap HintsOf(const Notice& notice) const;

    QDBusConnection bus_;
    std::unique_ptr<NotificationServer> server_;
    QIcon icon_;
    TrayMessages tray_;
    TForm2* form_ = nullptr;

    Server state_ = Server::Unknown;
    bool actions_ = false;          // the server shows actions
    std::optional<Notice> pending_; // to go out once the server can take it
    bool notifying_ = false;        // a Notify awaits the server's id
    bool withdrawOnReply_ = false;  // and was withdrawn meanwhile
    uint id_ = 0;                   // the notification shown, 0 for none
    bool inTray_ = false;
    bool formCritical_ = false;              // the form's last notice is out
    std::optional<QString> besideCountdown_; // the sentence given beside it
};

} // namespace vesperon::qt
