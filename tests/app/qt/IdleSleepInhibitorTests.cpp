// The idle-sleep hold against stand-ins for what each desktop has (the
// mocks of IdleSleepInhibitorFixture.h): what each service is asked when
// the hold is taken, that it is given back when let go or when the program
// ends, a service that comes later, and nothing failing without any.
#include "IdleSleepInhibitorFixture.h"

#include <QTest>

#include <chrono>
#include <memory>

using vesperon::qt::IdleSleepInhibitor;
using namespace vesperon::testing::idle_sleep;
using namespace std::chrono_literals;

class IdleSleepInhibitorTests : public IdleSleepFixture {
    Q_OBJECT

private Q_SLOTS:
    // Armed, the hold reaches what the desktop honours, with the program's
    // name and what is coming; disarmed or ended, each is given back.
    void holdsAndLetsGo_data() {
        QTest::addColumn<int>("desktop");
        QTest::addColumn<bool>("byEnding");
        AddDesktopRows(", let go", [](QTestData& row) { row << false; });
        AddDesktopRows(", the program ending", [](QTestData& row) { row << true; });
    }
    void holdsAndLetsGo() {
        QFETCH(int, desktop);
        QFETCH(bool, byEnding);
        const Desktop& on = desktops_.at(static_cast<std::size_t>(desktop));
        auto awake = Bind(on);
        awake->HoldOffIdleSleep(kFirstReason.toStdString());
        ExpectHeld(on, kFirstReason);
        if (QTest::currentTestFailed()) return;
        if (byEnding) {
            awake.reset();
        } else {
            awake->AllowIdleSleep();
        }
        ExpectReleased(on);
        if (QTest::currentTestFailed()) return;
        // Nothing asked again after.
        QTest::qWait(300);
        QCOMPARE(Inhibits(on, kPowerManagement).size(), on.powerManagement ? 1 : 0);
        QCOMPARE(Inhibits(on, kSessionManager).size(), on.sessionManager ? 1 : 0);
        QCOMPARE(Inhibits(on, kPortal).size(), on.portal && !on.OwnService() ? 1 : 0);
        QVERIFY(LogindLocks().isEmpty());
    }

    // Each hold asks again: a power manager that starts after one hold went
    // to logind takes the next, and logind is left alone.
    void aServiceThatComesLaterIsUsed() {
        PrivateBus later(QStringLiteral("awake-later"), folder_);
        QVERIFY(later.Connected());
        Desktop on{&later, false, false, false};
        auto awake = Bind(on);
        awake->HoldOffIdleSleep(kFirstReason.toStdString());
        QTRY_COMPARE(LogindLocks().size(), 1);
        awake->AllowIdleSleep();
        QTRY_VERIFY(LogindLocks().isEmpty());

        later.Start(kPowerManagement);
        QVERIFY(later.Wait(kPowerManagement, kPowerManagementMethods));
        later.Reset();
        ClearLogindCalls();
        on.powerManagement = true;
        awake->HoldOffIdleSleep(kSecondReason.toStdString());
        ExpectHeld(on, kSecondReason);
        if (QTest::currentTestFailed()) return;
        awake->AllowIdleSleep();
        ExpectReleased(on);
        awake.reset();
    }

    // With nothing to take the hold, the program goes on as before: no
    // call fails it, and nothing reaches a bus it was not given.
    void nothingFailsWithoutAnyService_data() {
        QTest::addColumn<bool>("buses");
        QTest::newRow("buses with nothing on them") << true;
        QTest::newRow("no bus at all") << false;
    }
    void nothingFailsWithoutAnyService() {
        QFETCH(bool, buses);
        const QString session = QStringLiteral("awake-session-%1").arg(++connections_);
        const QString system = QStringLiteral("awake-system-%1").arg(connections_);
        connectionNames_ << session << system;
        const QString emptySystem = qEnvironmentVariable("VESPERON_EMPTY_BUS");
        auto awake = std::make_unique<IdleSleepInhibitor>(
            buses ? none_->Connect(session) : QDBusConnection(QStringLiteral("no such bus")),
            [buses, emptySystem, system] {
                return buses ? QDBusConnection::connectToBus(emptySystem, system)
                             : QDBusConnection(QStringLiteral("no such system bus"));
            });
        awake->HoldOffIdleSleep(kFirstReason.toStdString());
        QTest::qWait(300);
        awake->AllowIdleSleep();
        awake->HoldOffIdleSleep(kSecondReason.toStdString());
        QTest::qWait(300);
        awake.reset();
        QTest::qWait(100);
        QVERIFY(LogindLocks().isEmpty());
        for (const Desktop& desktop : desktops_) {
            for (const Service* service : {&kPowerManagement, &kSessionManager, &kPortal}) {
                QVERIFY(Inhibits(desktop, *service).isEmpty());
            }
        }
    }
};

QTEST_GUILESS_MAIN(IdleSleepInhibitorTests)
#include "IdleSleepInhibitorTests.moc"
