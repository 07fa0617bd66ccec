// The notices where no notification server answers: the tray's message
// instead, with no bus or a bus with no server on it, and a server that
// starts later taking the next notice (DesktopNoticesFixture.h).
#include "DesktopNoticesFixture.h"

#include <QTest>

using namespace vesperon;
using namespace vesperon::testing::notices;

class DesktopNoticesTrayTests : public NoticesFixture {
    Q_OBJECT

private Q_SLOTS:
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
};

QTEST_MAIN(DesktopNoticesTrayTests)
#include "DesktopNoticesTrayTests.moc"
