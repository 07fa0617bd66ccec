// The notices as desktop notifications, against python-dbusmock's
// notification daemon on a session bus of the test's own: what reaches the
// server, and what its answers do to the form; with no server, the tray.
#include "BoundWindow.h"
#include "DesktopNotices.h"
#include "PrivateSessionBus.h"
#include "Program.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QIcon>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using vesperon::testing::At;
using vesperon::testing::BoundWindow;
using vesperon::testing::kSomeDay;

namespace {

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

QVariantMap HintsOf(const QVariantList& notify) {
    return qdbus_cast<QVariantMap>(notify.at(6).value<QDBusArgument>());
}

struct TrayRecord {
    std::vector<Notice> shown;
    int withdrawals = 0;
    qt::TrayMessages Messages() {
        return {[this](const Notice& notice) { shown.push_back(notice); }, [this] { ++withdrawals; }};
    }
};

} // namespace

class DesktopNoticesTests : public QObject {
    Q_OBJECT

private:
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

    // Ten minutes before, a notice; one minute before, the critical one in
    // its place; each answer reaches the form as its button's click.
    void noticesAndTheirAnswers() {
        Bind(server_->Connection());
        ArmDelay("630");
        bound_->time.Advance(30'000);
        QTRY_COMPARE(Notifies().size(), 1);
        const QVariantList first = Notifies().at(0);
        QCOMPARE(first.size(), 8);
        QCOMPARE(first.at(0).toString(), QStringLiteral("Vesperon")); // app_name
        QCOMPARE(first.at(1).toUInt(), 0u);                           // replaces_id
        QCOMPARE(first.at(3).toString(), QStringLiteral("Vesperon")); // summary
        QCOMPARE(first.at(4).toString(),
                 QStringLiteral("The computer will shut down at 23:08 (in 10 minutes). Save your work."));
        QCOMPARE(first.at(5).toStringList(), kBothAnswers);
        QVariantMap hints = HintsOf(first);
        QCOMPARE(hints.value(QStringLiteral("urgency")).value<uchar>(), uchar{1});
        QCOMPARE(hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.vesperon.Vesperon"));
        // The program's icon as pixels: (iiibiiay).
        const auto image = hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
        int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
        bool alpha = false;
        QByteArray pixels;
        image.beginStructure();
        image >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
        image.endStructure();
        QCOMPARE(QSize(width, height), QSize(48, 48));
        QCOMPARE(std::tuple(stride, alpha, bits, channels), std::tuple(48 * 4, true, 8, 4));
        QCOMPARE(pixels.size(), stride * height);
        QCOMPARE(first.at(7).toInt(), -1); // the server's own timeout

        // The last minute's notice replaces it.
        bound_->time.Advance(540'000);
        QTRY_COMPARE(Notifies().size(), 2);
        const QVariantList last = Notifies().at(1);
        const uint id = last.at(1).toUInt();
        QVERIFY(id != 0);
        QCOMPARE(last.at(4).toString(),
                 QStringLiteral("The computer will shut down at 23:08 (in 1 minute). Save your work."));
        QCOMPARE(last.at(5).toStringList(), kBothAnswers);
        QCOMPARE(HintsOf(last).value(QStringLiteral("urgency")).value<uchar>(), uchar{2});
        QCOMPARE(last.at(7).toInt(), 0); // it stays until answered
        QVERIFY(Closes().isEmpty());

        // Another notification's answer, or a key that is no answer, does nothing.
        server_->Emit(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {id + 7, QStringLiteral("CancelButton")});
        server_->Emit(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {id, QStringLiteral("Button2")});
        // Postpone: 10 minutes more, and the notice is taken back.
        server_->Emit(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {id, QStringLiteral("PostponeButton")});
        QTRY_COMPARE(Shown("Label23"), QStringLiteral("0:11:0"));
        QCOMPARE(bound_->closes, 0);
        QTRY_COMPARE(Closes().size(), 1);
        QCOMPARE(Closes().at(0).at(0).toUInt(), id);

        // Ten minutes before the new moment, a new notice; Cancel disarms.
        bound_->time.Advance(60'000);
        QTRY_COMPARE(Notifies().size(), 3);
        const QVariantList again = Notifies().at(2);
        QCOMPARE(again.at(1).toUInt(), 0u); // the one before was closed
        QCOMPARE(again.at(4).toString(),
                 QStringLiteral("The computer will shut down at 23:18 (in 10 minutes). Save your work."));
        const uint next = id + 1; // the mock numbers its notifications in turn
        server_->Emit(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {next, QStringLiteral("CancelButton")});
        QTRY_COMPARE(Shown("Label20"), QStringLiteral("Not Active"));
        QCOMPARE(Shown("Label23"), QStringLiteral("Not Selected"));
        QTRY_COMPARE(Closes().size(), 2);
        QCOMPARE(Closes().at(1).at(0).toUInt(), next);
        bound_->time.Advance(20 * 60'000);
        QVERIFY(bound_->power.requests.empty());
        QCOMPARE(bound_->closes, 0);
        QVERIFY(tray_.shown.empty());
    }

    // A notice given while the one before is on its way follows it, in its
    // place; one withdrawn before the server named it is closed once named.
    void noticesInQuickSuccession() {
        Bind(server_->Connection());
        notices_->ShowNotice({"first", false});
        QTRY_COMPARE(Notifies().size(), 1);
        QTest::qWait(500); // the server's id has come back
        notices_->ShowNotice({"second", true});
        notices_->ShowNotice({"third", true});
        notices_->WithdrawNotice();
        QTRY_COMPARE(Closes().size(), 1);
        QTest::qWait(200);
        const QList<QVariantList> sent = Notifies();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).at(1).toUInt(), 0u);
        const uint first = sent.at(1).at(1).toUInt(); // the id the server gave the first
        QVERIFY(first != 0);
        QCOMPARE(sent.at(1).at(4).toString(), QStringLiteral("second"));
        QCOMPARE(Closes().at(0).at(0).toUInt(), first);
    }

    // A server that shows no actions is offered none.
    void noActionsWhereTheServerShowsNone() {
        server_->CallMock(QStringLiteral("AddMethod"), {kInterface, QStringLiteral("GetCapabilities"), QString(),
                                                        QStringLiteral("as"), QStringLiteral("ret = ['body']")});
        Bind(server_->Connection());
        notices_->ShowNotice({"no actions here", true});
        QTRY_COMPARE(Notifies().size(), 1);
        QCOMPARE(Notifies().at(0).at(5).toStringList(), QStringList());
        server_->CallMock(QStringLiteral("AddMethod"),
                          {kInterface, QStringLiteral("GetCapabilities"), QString(), QStringLiteral("as"),
                           QStringLiteral("ret = ['body', 'actions']")});
    }

    void theTrayWhereNoServerAnswers_data() {
        QTest::addColumn<bool>("onABus");
        QTest::newRow("a bus with no notification server") << true;
        QTest::newRow("no session bus at all") << false;
    }
    void theTrayWhereNoServerAnswers() {
        QFETCH(bool, onABus);
        Bind(onABus ? empty_->Connection() : QDBusConnection(QStringLiteral("no such bus")));
        ArmDelay("630");
        bound_->time.Advance(30'000);
        QTRY_COMPARE(tray_.shown.size(), std::size_t{1});
        QCOMPARE(tray_.shown.at(0).text, "The computer will shut down at 23:08 (in 10 minutes). Save your work.");
        QVERIFY(!tray_.shown.at(0).critical);
        bound_->time.Advance(540'000);
        QTRY_COMPARE(tray_.shown.size(), std::size_t{2});
        QVERIFY(tray_.shown.at(1).critical);
        bound_->form->Input(bound_->form->CancelButton, user::Click{});
        QCOMPARE(tray_.withdrawals, 1);
        // The program went on: the countdown ran, and Cancel disarmed.
        QCOMPARE(Shown("Label20"), QStringLiteral("Not Active"));
        QVERIFY(Notifies().isEmpty());
    }

    // A server that starts after a notice went to the tray takes the next.
    void aServerThatComesLaterIsUsed() {
        PrivateBus later(QStringLiteral("notices-later"), folder_);
        QVERIFY(later.Connected());
        Bind(later.Connection());
        notices_->ShowNotice({"before", false});
        QTRY_COMPARE(tray_.shown.size(), std::size_t{1});
        QVERIFY(later.StartNotificationDaemon());
        notices_->ShowNotice({"after", true});
        QTRY_COMPARE(later.Calls(QStringLiteral("Notify")).size(), 1);
        QCOMPARE(later.Calls(QStringLiteral("Notify")).at(0).at(4).toString(), QStringLiteral("after"));
        QCOMPARE(tray_.shown.size(), std::size_t{1});
        QCOMPARE(tray_.withdrawals, 1); // the tray's message made way for it
        bound_.reset();
        notices_.reset();
    }

    // Where the countdown cannot stay above the other windows (Wayland),
    // its sentence goes beside it as a critical notice that follows it and
    // goes with it; the form's own last notice, critical already, stays
    // instead. The countdown is tied to the notices as the program ties it
    // there.
    void aNoticeBesideTheCountdown_data() {
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QString>("answer");
        QTest::newRow("too short a wait for a notice, cancelled") << "8" << "CancelButton";
        QTest::newRow("too short a wait for a notice, postponed") << "8" << "PostponeButton";
        QTest::newRow("after the one-minute notice, cancelled") << "70" << "CancelButton";
    }
    void aNoticeBesideTheCountdown() {
        QFETCH(QString, delay);
        QFETCH(QString, answer);
        Bind(server_->Connection());
        bound_->countdown.SetDisplayFollower([this](bool shown, const QString& sentence) {
            if (shown) {
                notices_->ShowBesideCountdown(sentence);
            } else {
                notices_->CountdownClosed();
            }
        });
        ArmDelay(delay.toLatin1().constData());
        bound_->time.Advance(delay == QStringLiteral("70") ? 10'000 : 0);
        QTRY_VERIFY(bound_->countdown.isVisible());
        QTRY_COMPARE(Notifies().size(), 1);
        const QVariantList first = Notifies().at(0);
        QCOMPARE(first.at(1).toUInt(), 0u);
        QCOMPARE(first.at(5).toStringList(), kBothAnswers);
        QCOMPARE(HintsOf(first).value(QStringLiteral("urgency")).value<uchar>(), uchar{2});
        QCOMPARE(first.at(7).toInt(), 0);
        const bool beside = delay == QStringLiteral("8");
        QCOMPARE(first.at(4).toString(), beside ? QStringLiteral("The computer will shut down in 0:0:8.")
                                                : QStringLiteral("The computer will shut down at 22:59 (in 1 minute). "
                                                                 "Save your work."));
        QTest::qWait(300); // the server's id has come back
        bound_->time.Advance(2'000);
        if (beside) {
            // In the same place, with the time left as the window shows it;
            // answered there.
            QTRY_COMPARE(Notifies().last().at(4).toString(), QStringLiteral("The computer will shut down in 0:0:6."));
            const QList<QVariantList> followed = Notifies().mid(1);
            const uint id = followed.at(0).at(1).toUInt();
            QVERIFY(id != 0);
            for (const QVariantList& notify : followed) {
                QCOMPARE(notify.at(1).toUInt(), id);
                QCOMPARE(HintsOf(notify).value(QStringLiteral("urgency")).value<uchar>(), uchar{2});
            }
            server_->Emit(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {id, answer});
            QTRY_COMPARE(Closes().size(), 1);
            QCOMPARE(Closes().at(0).at(0).toUInt(), id);
        } else {
            // Answered in the countdown window.
            QTest::qWait(300);
            QCOMPARE(Notifies().size(), 1);
            TButton* button = bound_->form->NoticeAnswer(answer.toStdString());
            QVERIFY(button != nullptr);
            bound_->form->Input(*button, user::Click{});
            QTRY_COMPARE(Closes().size(), 1);
        }
        QTRY_VERIFY(!bound_->countdown.isVisible());
        // Nothing comes back in the seconds after (a postponed moment's own
        // ten-minute notice is due some seconds later).
        const qsizetype given = Notifies().size();
        bound_->time.Advance(3'000);
        QTest::qWait(300);
        QCOMPARE(Notifies().size(), given);
        QCOMPARE(Closes().size(), 1);
        QVERIFY(bound_->power.requests.empty());
        QVERIFY(tray_.shown.empty());
    }
};

QTEST_MAIN(DesktopNoticesTests)
#include "DesktopNoticesTests.moc"
