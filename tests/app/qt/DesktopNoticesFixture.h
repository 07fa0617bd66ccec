#pragma once

// What the tests of the desktop's notices share: python-dbusmock's
// notification daemon on a session bus of the test's own (and a bus with
// nothing on it), the notices bound to a window's model in virtual time,
// and what reached the server or the tray, for a test class derived from
// NoticesFixture.
#include "BoundWindow.h"
#include "DesktopNotices.h"
#include "PrivateSessionBus.h"
#include "Program.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QIcon>
#include <QLabel>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace vesperon::testing::notices {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QStringList kBothAnswers{QStringLiteral("CancelButton"), QStringLiteral("Cancel"),
                               QStringLiteral("PostponeButton"), QStringLiteral("Postpone 10 minutes")};

// A bus of the test's own, where the notification daemon may run.
class PrivateBus : public vesperon::testing::PrivateSessionBus {
public:
    using PrivateSessionBus::PrivateSessionBus;

    // python-dbusmock's notification daemon, showing actions.
    bool StartNotificationDaemon() {
        QProcess& mock = StartMock({QStringLiteral("--template"), QStringLiteral("notification_daemon"),
                                    QStringLiteral("-p"), QStringLiteral(R"({"capabilities": "body actions"})")});
        if (!mock.waitForStarted(5'000)) return false;
        for (int i = 0; i < 200; ++i) {
            if (Connection().interface()->isServiceRegistered(kService)) return true;
            QTest::qWait(50);
        }
        return false;
    }

    QDBusMessage CallMock(const QString& method, const QList<QVariant>& arguments) const {
        return vesperon::testing::CallMock(Connection(), kService, kPath, method, arguments);
    }

    // The arguments of each call of `method` the server has had so far.
    QList<QVariantList> Calls(const QString& method) const {
        return vesperon::testing::MockedCalls(Connection(), kService, kPath, method);
    }

    void Emit(const QString& signal, const QString& signature, const QVariantList& arguments) const {
        CallMock(QStringLiteral("EmitSignal"), {QString(), signal, signature, arguments});
    }
};

inline QVariantMap HintsOf(const QVariantList& notify) {
    return qdbus_cast<QVariantMap>(notify.at(6).value<QDBusArgument>());
}

struct TrayRecord {
    std::vector<Notice> shown;
    int withdrawals = 0;
    qt::TrayMessages Messages() {
        return {[this](const Notice& notice) { shown.push_back(notice); }, [this] { ++withdrawals; }};
    }
};

class NoticesFixture : public QObject {
    Q_OBJECT

protected:
    QTemporaryDir folder_;
    std::unique_ptr<PrivateBus> server_; // with the notification daemon
    std::unique_ptr<PrivateBus> empty_;  // with nothing on it
    TrayRecord tray_;
    std::unique_ptr<qt::DesktopNotices> notices_;
    std::unique_ptr<BoundWindow> bound_;

    void Bind(const QDBusConnection& bus) {
        bound_.reset();
        notices_ = std::make_unique<qt::DesktopNotices>(bus, QApplication::windowIcon(), tray_.Messages());
        bound_ = std::make_unique<BoundWindow>(At(kSomeDay, 22, 58, 0), BoundWindow::Boxes::Recorded, notices_.get());
        notices_->Bind(*bound_->form);
    }
    // Shutdown after a delay of `seconds`, as typed into the window.
    void ArmDelay(const char* seconds) {
        TForm2& form = *bound_->form;
        form.Input(form.RadioGroup2, user::ChooseItem{1});
        form.Input(form.Edit3, user::EditText{seconds});
        form.Input(form.Button1, user::Click{});
        QVERIFY(form.Timer1.Enabled());
    }
    QString Shown(const char* label) {
        return qobject_cast<QLabel*>(bound_->window.Control(label))->text();
    }
    QList<QVariantList> Notifies() { return server_->Calls(QStringLiteral("Notify")); }
    QList<QVariantList> Closes() { return server_->Calls(QStringLiteral("CloseNotification")); }

private Q_SLOTS:
    void initTestCase() {
        QApplication::setWindowIcon(qt::ApplicationIcon());
        QVERIFY(folder_.isValid());
        server_ = std::make_unique<PrivateBus>(QStringLiteral("notices-server"), folder_);
        empty_ = std::make_unique<PrivateBus>(QStringLiteral("notices-empty"), folder_);
        QVERIFY2(server_->Connected() && empty_->Connected(), "no private bus");
        QVERIFY2(server_->StartNotificationDaemon(), "the mock notification daemon did not start");
    }
    void cleanupTestCase() {
        server_.reset();
        empty_.reset();
    }
    void init() { server_->CallMock(QStringLiteral("ClearCalls"), {}); }
    void cleanup() {
        bound_.reset();
        notices_.reset();
        tray_ = {};
    }
};

} // namespace vesperon::testing::notices
