/*
 * Test helpers for the idle-sleep hold tests. initTestCase checks that the system bus is the
 * private one with the mock logind, adds kStall to that mock, and starts four private session
 * buses, one per kind of desktop. init resets every mock and clears logind's calls before each
 * test, and cleanup disconnects the connections Bind opened, then waits until logind holds no
 * lock. Bind builds an IdleSleepInhibitor the way the program does. ExpectHeld, ExpectReleased and
 * StallSleepInhibitors all follow one rule: a desktop with its own service is asked only there;
 * any other is asked at its portal, if it has one, and at logind.
 */
#include "IdleSleepInhibitorFixture.h"

#include <QDBusArgument>
#include <QDBusMessage>

#include <utility>

namespace vesperon::testing::idle_sleep {

using qt::IdleSleepInhibitor;

// Rows come in DesktopKind order, each with the kind as an int in the first column. The suffix is
// appended as it is, so the suffix ", late" would give the row name "GNOME: its session manager,
// late".
void AddDesktopRows(const char* suffix, const std::function<void(QTestData&)>& columns) {
    const std::array<std::pair<const char*, DesktopKind>, kDesktopKinds> rows{{
        {"KDE Plasma or Xfce: their power manager", kPlasmaOrXfce},
        {"GNOME: its session manager", kGnome},
        {"another desktop: the portal and logind", kPortalOnly},
        {"no desktop service: logind", kNoDesktopService},
    }};
    for (const auto& [name, kind] : rows) {
        QTestData& row = QTest::addRow("%s%s", name, suffix) << static_cast<int>(kind);
        columns(row);
    }
}

// The counter gives every call its own connection names: the third Bind uses "awake-session-3" and
// "awake-system-3". The names are recorded so cleanup can disconnect them even after a test fails.
std::unique_ptr<IdleSleepInhibitor> IdleSleepFixture::Bind(const Desktop& desktop, std::chrono::milliseconds timeout) {
    const QString session = QStringLiteral("awake-session-%1").arg(++connections_);
    const QString system = QStringLiteral("awake-system-%1").arg(connections_);
    connectionNames_ << session << system;
    const QDBusConnection bus = desktop.bus->Connect(session);
    if (desktop.portal) {
        // The mock portal is told which caller to expect: the bus's unique name with its ':'
        // dropped and '.' turned into '_', so ":1.23" becomes "1_23". The call goes over the
        // test's own connection, not the one handed to the inhibitor.
        QString caller = bus.baseService().mid(1);
        caller.replace(QLatin1Char('.'), QLatin1Char('_'));
        QDBusMessage setCaller = QDBusMessage::createMethodCall(kPortal.name, kPortal.path, kPortal.interface,
                                                                QStringLiteral("SetCaller"));
        setCaller << caller;
        desktop.bus->Connection().call(setCaller);
    }
    // Only the address and the name are copied into the factory, so it holds no reference to the
    // fixture. The inhibitor opens its system connection only when it calls the factory.
    const QString address = systemAddress_;
    return std::make_unique<IdleSleepInhibitor>(
        bus, [address, system] { return QDBusConnection::connectToBus(address, system); }, timeout);
}

QList<LogindLock> IdleSleepFixture::LogindLocks() const {
    QList<LogindLock> locks;
    const QDBusMessage reply = system_.call(QDBusMessage::createMethodCall(
        kLogind.name, kLogind.path, kLogind.interface, QStringLiteral("ListInhibitors")));
    // An error reply, such as no logind on the bus, gives an empty list.
    if (reply.type() != QDBusMessage::ReplyMessage) return locks;
    const auto list = reply.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        LogindLock lock;
        uint uid = 0, pid = 0;
        list.beginStructure();
        // Each entry is (what, who, why, mode, uid, pid). The uid and pid are read only to move
        // past them.
        list >> lock.what >> lock.who >> lock.why >> lock.mode >> uid >> pid;
        list.endStructure();
        locks << lock;
    }
    list.endArray();
    return locks;
}

QStringList IdleSleepFixture::Requests(const Desktop& desktop) {
    const QDBusMessage reply = desktop.bus->Connection().call(
        QDBusMessage::createMethodCall(kPortal.name, kPortal.path, kPortal.interface, QStringLiteral("Requests")));
    // Requests is a method of the mock portal that lists its request paths; any error reply gives
    // an empty list.
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().at(0).toStringList() : QStringList();
}

int IdleSleepFixture::Closes(const Desktop& desktop, const QString& request) {
    // Counts the Close calls the mock recorded on that one request object.
    return static_cast<int>(MockedCalls(desktop.bus->Connection(), kPortal.name, request, QStringLiteral("Close")).size());
}

QList<QVariantList> IdleSleepFixture::Inhibits(const Desktop& desktop, const Service& service) {
    return Calls(desktop.bus->Connection(), service, QStringLiteral("Inhibit"));
}

// The cookies given back, in order.
static QList<uint> Released(const Desktop& desktop, const Service& service, const QString& method) {
    QList<uint> cookies;
    // The first argument of each release call is the cookie.
    for (const QVariantList& call : Calls(desktop.bus->Connection(), service, method)) cookies << call.at(0).toUInt();
    return cookies;
}

QList<uint> IdleSleepFixture::PowerManagementReleased(const Desktop& desktop) {
    return Released(desktop, kPowerManagement, QStringLiteral("UnInhibit"));
}

QList<uint> IdleSleepFixture::SessionManagerReleased(const Desktop& desktop) {
    return Released(desktop, kSessionManager, QStringLiteral("Uninhibit"));
}

bool IdleSleepFixture::LogindHolds(const QString& reason) const {
    const QList<LogindLock> locks = LogindLocks();
    // Exactly one lock, with all four fields matching. A second lock of any kind makes this false.
    return locks.size() == 1 && locks.at(0).what == QStringLiteral("idle") && locks.at(0).who == kApplicationName &&
           locks.at(0).why == reason && locks.at(0).mode == QStringLiteral("block");
}

void IdleSleepFixture::ClearLogindCalls() const {
    CallMock(system_, kLogind.name, kLogind.path, QStringLiteral("ClearCalls"));
}

int IdleSleepFixture::LogindAsked() const {
    return static_cast<int>(Calls(system_, kLogind, QStringLiteral("Inhibit")).size());
}

QString IdleSleepFixture::LogindLockList() const {
    QStringList shown;
    // Fields are joined by ',' and locks by ';'. ExpectHeld uses this as its failure text, so a
    // mismatch shows what logind actually held.
    for (const LogindLock& lock : LogindLocks()) shown << QStringList{lock.what, lock.who, lock.why, lock.mode}.join(u',');
    return shown.join(u';');
}

// The `nth` call is the one compared, so after a second hold (nth 2) the check reads the later
// call and ignores the first.
void IdleSleepFixture::ExpectHeld(const Desktop& desktop, const QString& reason, int nth) {
    if (desktop.powerManagement) {
        QTRY_COMPARE(Inhibits(desktop, kPowerManagement).size(), nth);
        // The power manager's Inhibit takes (application, reason).
        QCOMPARE(Inhibits(desktop, kPowerManagement).at(nth - 1), (QVariantList{kApplicationName, reason}));
    }
    if (desktop.sessionManager) {
        QTRY_COMPARE(Inhibits(desktop, kSessionManager).size(), nth);
        // No window; 4, suspend, and not 8, which keeps the screen on.
        QCOMPARE(Inhibits(desktop, kSessionManager).at(nth - 1), (QVariantList{kApplicationName, 0u, reason, 4u}));
    }
    if (desktop.OwnService()) {
        // Only desktops with their own service reach this point: there the portal and logind must
        // stay unasked.
        QTest::qWait(300); // time enough for a fallback that should not come
        if (desktop.portal) QVERIFY(Inhibits(desktop, kPortal).isEmpty());
        QCOMPARE(LogindAsked(), 0);
        return;
    }
    if (desktop.portal) {
        QTRY_COMPARE(Inhibits(desktop, kPortal).size(), nth);
        const QVariantList inhibit = Inhibits(desktop, kPortal).at(nth - 1);
        // The portal's Inhibit takes (window, flags, options), and its options must carry a
        // non-empty handle_token.
        QCOMPARE(inhibit.at(0).toString(), QString()); // no parent window
        QCOMPARE(inhibit.at(1).toUInt(), 4u);          // suspend only
        const auto options = qdbus_cast<QVariantMap>(inhibit.at(2).value<QDBusArgument>());
        QCOMPARE(options.value(QStringLiteral("reason")).toString(), reason);
        QVERIFY(!options.value(QStringLiteral("handle_token")).toString().isEmpty());
    }
    // "idle" alone, so the user's own sleep still happens; "block", so
    // logind's idle action waits.
    QTRY_VERIFY2(LogindHolds(reason), qPrintable(LogindLockList()));
}

// The mocks count cookies from a fixed first value each time they are reset, so holds=2 expects
// 42, 43 from the power manager and 7001, 7002 from the session manager, in that order. logind
// must end with no locks on every desktop.
void IdleSleepFixture::ExpectReleased(const Desktop& desktop, int holds) {
    QList<uint> powerManagement, sessionManager;
    for (int i = 0; i < holds; ++i) {
        powerManagement << kFirstPowerManagementCookie + static_cast<uint>(i);
        sessionManager << kFirstSessionManagerCookie + static_cast<uint>(i);
    }
    if (desktop.powerManagement) QTRY_COMPARE(PowerManagementReleased(desktop), powerManagement);
    if (desktop.sessionManager) QTRY_COMPARE(SessionManagerReleased(desktop), sessionManager);
    if (!desktop.OwnService() && desktop.portal) {
        QTRY_COMPARE(Requests(desktop).size(), holds);
        // There is one portal request per hold, and each must be closed exactly once.
        for (const QString& request : Requests(desktop)) QTRY_COMPARE(Closes(desktop, request), 1);
    }
    QTRY_VERIFY(LogindLocks().isEmpty());
}

// Stalls exactly the services ExpectHeld would expect for this desktop; logind only when the
// desktop has no service of its own.
void IdleSleepFixture::StallSleepInhibitors(const Desktop& desktop, std::chrono::milliseconds howLong) {
    const QDBusConnection bus = desktop.bus->Connection();
    if (desktop.powerManagement) Stall(bus, kPowerManagement, howLong);
    if (desktop.sessionManager) Stall(bus, kSessionManager, howLong);
    if (!desktop.OwnService()) {
        if (desktop.portal) Stall(bus, kPortal, howLong);
        Stall(system_, kLogind, howLong);
    }
    QTest::qWait(100); // the stalls are under way before anything else comes
}

void IdleSleepFixture::initTestCase() {
    // Never the real system bus: only the private one with the mock
    // logind, which real logind could not be (it has no mock interface).
    systemAddress_ = qEnvironmentVariable("VESPERON_PRIVATE_SYSTEM_BUS");
    // Three conditions must all hold: the variable is set, the process's system bus address equals
    // it, and it is not the standard system socket path.
    QVERIFY2(!systemAddress_.isEmpty() && qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS") == systemAddress_ &&
                 !systemAddress_.contains(QStringLiteral("/run/dbus/system_bus_socket")),
             "run this under tests/support/with_mock_logind.py --empty-bus");
    QVERIFY2(!qEnvironmentVariable("VESPERON_EMPTY_BUS").isEmpty(), "no empty bus: run with --empty-bus");
    system_ = QDBusConnection::connectToBus(systemAddress_, QStringLiteral("test-system"));
    // GetCalls is a mock-only method, so a reply proves the logind on this bus is dbusmock's.
    QVERIFY2(CallMock(system_, kLogind.name, kLogind.path, QStringLiteral("GetCalls")).type() ==
                 QDBusMessage::ReplyMessage,
             "logind on this bus is not the mock");
    QVERIFY(AddMethods(system_, {kLogind.name, kLogind.path, kLogind.interface}, {kStall}));

    QVERIFY(folder_.isValid());
    plasma_ = std::make_unique<PrivateBus>(QStringLiteral("awake-plasma"), folder_);
    gnome_ = std::make_unique<PrivateBus>(QStringLiteral("awake-gnome"), folder_);
    portal_ = std::make_unique<PrivateBus>(QStringLiteral("awake-portal"), folder_);
    none_ = std::make_unique<PrivateBus>(QStringLiteral("awake-none"), folder_);
    QVERIFY2(StartDesktop(*plasma_, true, false, true), "the power manager's bus did not start");
    QVERIFY2(StartDesktop(*gnome_, false, true, true), "the session manager's bus did not start");
    QVERIFY2(StartDesktop(*portal_, false, false, true), "the portal's bus did not start");
    QVERIFY2(StartDesktop(*none_, false, false, false), "the empty bus did not start");
    // The flags match the StartDesktop arguments of each bus. The array is indexed by DesktopKind,
    // so a row's int column picks its desktop.
    desktops_[kPlasmaOrXfce] = {plasma_.get(), true, false, true};
    desktops_[kGnome] = {gnome_.get(), false, true, true};
    desktops_[kPortalOnly] = {portal_.get(), false, false, true};
    desktops_[kNoDesktopService] = {none_.get(), false, false, false};
}

void IdleSleepFixture::cleanupTestCase() {
    // The private buses go first, then the test's own system connection.
    plasma_.reset();
    gnome_.reset();
    portal_.reset();
    none_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("test-system"));
}

void IdleSleepFixture::init() {
    // Each test starts with empty call records and fresh counts of cookies and requests.
    for (const Desktop& desktop : desktops_) desktop.bus->Reset();
    ClearLogindCalls();
}

void IdleSleepFixture::cleanup() {
    // Whatever a failed test left held is dropped with its connections.
    for (const QString& name : std::as_const(connectionNames_)) QDBusConnection::disconnectFromBus(name);
    connectionNames_.clear();
    // Once its connections are closed, logind must drop every lock before the next test begins.
    QTRY_VERIFY(LogindLocks().isEmpty());
}

} // namespace vesperon::testing::idle_sleep
