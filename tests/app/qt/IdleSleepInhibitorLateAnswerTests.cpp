// The idle-sleep hold when an answer comes late (the mocks of
// IdleSleepInhibitorFixture.h stalled, kept busy for a while): an answer
// that comes after its hold was let go holds nothing, and a portal's
// request is closed however late it was made or however it was named.
#include "IdleSleepInhibitorFixture.h"

#include <QDBusMessage>
#include <QTest>

#include <chrono>
#include <memory>

using namespace vesperon::testing::idle_sleep;
using namespace std::chrono_literals;

class IdleSleepInhibitorLateAnswerTests : public IdleSleepFixture {
    Q_OBJECT

private Q_SLOTS:
    // An answer that comes after its hold was let go is given back at once;
    // one hold taken again meanwhile is the only one held.
    void aLateAnswerHoldsNothing_data() {
        QTest::addColumn<int>("desktop");
        QTest::addColumn<bool>("heldAgain");
        AddDesktopRows(", let go before the answer", [](QTestData& row) { row << false; });
        AddDesktopRows(", let go and held again before the answers", [](QTestData& row) { row << true; });
    }
    void aLateAnswerHoldsNothing() {
        QFETCH(int, desktop);
        QFETCH(bool, heldAgain);
        const Desktop& on = desktops_.at(static_cast<std::size_t>(desktop));
        auto awake = Bind(on);
        StallSleepInhibitors(on, 1'500ms);
        awake->HoldOffIdleSleep(kFirstReason.toStdString());
        // Services that are not there have said so, from the bus itself, and
        // the portal and logind have been asked where they are the ones.
        QTest::qWait(300);
        awake->AllowIdleSleep();
        if (!heldAgain) {
            ExpectReleased(on);
            // The answer did come late: it was asked for before the let-go.
            if (!on.OwnService()) QCOMPARE(LogindAsked(), 1);
            return;
        }
        awake->HoldOffIdleSleep(kSecondReason.toStdString());
        ExpectHeld(on, kSecondReason, 2);
        if (QTest::currentTestFailed()) return;
        QTest::qWait(300);
        // Only the first was given back.
        if (on.powerManagement) QCOMPARE(PowerManagementReleased(on), QList<uint>{kFirstPowerManagementCookie});
        if (on.sessionManager) QCOMPARE(SessionManagerReleased(on), QList<uint>{kFirstSessionManagerCookie});
        if (!on.OwnService() && on.portal) {
            QCOMPARE(Requests(on).size(), 2);
            QCOMPARE(Closes(on, Requests(on).at(0)), 1);
            QCOMPARE(Closes(on, Requests(on).at(1)), 0);
        }
        if (!on.OwnService()) QCOMPARE(LogindAsked(), 2);
        awake->AllowIdleSleep();
        ExpectReleased(on, 2);
    }

    // A portal slow to answer may make the request after the call has timed
    // out: it is closed all the same, before or after it was made.
    void aLatePortalRequestIsClosed_data() {
        QTest::addColumn<int>("letGoAfterMs");
        QTest::newRow("let go while the portal is still busy") << 600;
        QTest::newRow("let go once it has made the request") << 2'500;
    }
    void aLatePortalRequestIsClosed() {
        QFETCH(int, letGoAfterMs);
        const Desktop& on = desktops_[kPortalOnly];
        auto awake = Bind(on, 300ms);
        Stall(on.bus->Connection(), kPortal, 1'500ms);
        QTest::qWait(100);
        awake->HoldOffIdleSleep(kFirstReason.toStdString());
        QTRY_COMPARE(LogindLocks().size(), 1); // logind took it meanwhile
        QTest::qWait(letGoAfterMs);
        awake->AllowIdleSleep();
        QTRY_COMPARE(Requests(on).size(), 1);
        QTRY_COMPARE(Closes(on, Requests(on).at(0)), 1);
        QTRY_VERIFY(LogindLocks().isEmpty());
    }

    // A portal that names its requests otherwise has the one it named
    // closed.
    void aRequestNamedOtherwiseIsClosed() {
        const Desktop& on = desktops_[kPortalOnly];
        auto awake = Bind(on);
        QDBusMessage setCaller = QDBusMessage::createMethodCall(kPortal.name, kPortal.path, kPortal.interface,
                                                                QStringLiteral("SetCaller"));
        setCaller << QStringLiteral("named_otherwise");
        on.bus->Connection().call(setCaller);
        awake->HoldOffIdleSleep(kFirstReason.toStdString());
        QTRY_COMPARE(Requests(on).size(), 1);
        QTest::qWait(300); // its answer is in
        awake->AllowIdleSleep();
        QTRY_COMPARE(Closes(on, Requests(on).at(0)), 1);
    }
};

QTEST_GUILESS_MAIN(IdleSleepInhibitorLateAnswerTests)
#include "IdleSleepInhibitorLateAnswerTests.moc"
