// The idle-sleep hold against stand-ins for what each desktop has: python-
// dbusmock mocks of the power manager, GNOME's session manager and the
// desktop portal on session buses of the test's own, and dbusmock's logind
// template on the private system bus of with_mock_logind.py. What each
// service is asked, what it is given back, and that an answer which comes
// after its hold was let go holds nothing. The mocks are stalled (kept busy
// for a while) to make an answer come late.
#include "IdleSleepInhibitor.h"
#include "PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using vesperon::qt::IdleSleepInhibitor;
using vesperon::testing::CallMock;
using vesperon::testing::MockedCalls;
using vesperon::testing::PrivateSessionBus;
using namespace std::chrono_literals;

namespace {

const QString kApplicationName = QStringLiteral("Vesperon");
const QString kFirstReason = QStringLiteral("Shutdown at 23:00");
const QString kSecondReason = QStringLiteral("Restart at 23:30");

struct Service {
    QString name;
    QString path;
    QString interface;
};
const Service kPowerManagement{QStringLiteral("org.freedesktop.PowerManagement"),
                               QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
                               QStringLiteral("org.freedesktop.PowerManagement.Inhibit")};
const Service kSessionManager{QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
                              QStringLiteral("org.gnome.SessionManager")};
const Service kPortal{QStringLiteral("org.freedesktop.portal.Desktop"),
                      QStringLiteral("/org/freedesktop/portal/desktop"),
                      QStringLiteral("org.freedesktop.portal.Inhibit")};
const Service kLogind{QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                      QStringLiteral("org.freedesktop.login1.Manager")};

// The cookies the mocks hand out, in turn from these on.
constexpr uint kFirstPowerManagementCookie = 42;
constexpr uint kFirstSessionManagerCookie = 7001;

struct Method {
    QString name;
    QString in;
    QString out;
    QString code;
};

// Every mock can be stalled, and starts its count of cookies and requests
// anew on Reset.
const Method kStall{QStringLiteral("Stall"), QStringLiteral("d"), QString(), QStringLiteral("time.sleep(args[0])")};

const std::vector<Method> kPowerManagementMethods{
    {QStringLiteral("Inhibit"), QStringLiteral("ss"), QStringLiteral("u"),
     QStringLiteral("self.cookie += 1\nret = dbus.UInt32(self.cookie)")},
    {QStringLiteral("UnInhibit"), QStringLiteral("u"), QString(), QString()},
    {QStringLiteral("Reset"), QString(), QString(), QStringLiteral("self.cookie = %1").arg(kFirstPowerManagementCookie - 1)},
    kStall,
};
const std::vector<Method> kSessionManagerMethods{
    {QStringLiteral("Inhibit"), QStringLiteral("susu"), QStringLiteral("u"),
     QStringLiteral("self.cookie += 1\nret = dbus.UInt32(self.cookie)")},
    {QStringLiteral("Uninhibit"), QStringLiteral("u"), QString(), QString()},
    {QStringLiteral("Reset"), QString(), QString(), QStringLiteral("self.cookie = %1").arg(kFirstSessionManagerCookie - 1)},
    kStall,
};
// As the portal does, the request is named after the caller and the token
// it gave, and can be closed.
const std::vector<Method> kPortalMethods{
    {QStringLiteral("Inhibit"), QStringLiteral("sua{sv}"), QStringLiteral("o"),
     QStringLiteral("path = '/org/freedesktop/portal/desktop/request/' + self.caller + '/' + args[2]['handle_token']\n"
                    "self.AddObject(path, 'org.freedesktop.portal.Request', {}, [('Close', '', '', '')])\n"
                    "self.requests.append(path)\n"
                    "ret = dbus.ObjectPath(path)")},
    {QStringLiteral("SetCaller"), QStringLiteral("s"), QString(), QStringLiteral("self.caller = args[0]")},
    {QStringLiteral("Requests"), QString(), QStringLiteral("as"), QStringLiteral("ret = self.requests")},
    {QStringLiteral("Reset"), QString(), QString(), QStringLiteral("self.requests = []")},
    kStall,
};

QList<QVariantList> Calls(const QDBusConnection& bus, const Service& service, const QString& method) {
    return MockedCalls(bus, service.name, service.path, method);
}

// Keeps the mock busy, so what it is asked next is answered only after.
void Stall(const QDBusConnection& bus, const Service& service, std::chrono::milliseconds howLong) {
    QDBusMessage stall = QDBusMessage::createMethodCall(service.name, service.path, service.interface, kStall.name);
    stall << static_cast<double>(howLong.count()) / 1000.0;
    bus.send(stall);
}

bool AddMethods(const QDBusConnection& bus, const Service& service, const std::vector<Method>& methods) {
    for (const Method& method : methods) {
        const QDBusMessage reply = CallMock(bus, service.name, service.path, QStringLiteral("AddMethod"),
                                            {service.interface, method.name, method.in, method.out, method.code});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning() << "mock" << service.name << method.name << reply.errorMessage();
            return false;
        }
    }
    return true;
}

// A session bus of the test's own, with the mocks of one desktop on it.
class PrivateBus : public PrivateSessionBus {
public:
    using PrivateSessionBus::PrivateSessionBus;

    bool Has(const Service& service) const { return Connection().interface()->isServiceRegistered(service.name); }

    // Starts the mock; it answers once Wait() has seen it on the bus.
    void Start(const Service& service) {
        StartMock({service.name, service.path, service.interface});
        started_.push_back(service);
    }
    bool Wait(const Service& service, const std::vector<Method>& methods) {
        for (int i = 0; i < 200 && !Has(service); ++i) QTest::qWait(50);
        return Has(service) && AddMethods(Connection(), service, methods);
    }

    void Reset() const {
        for (const Service& service : started_) {
            CallMock(Connection(), service.name, service.path, QStringLiteral("ClearCalls"));
            QDBusMessage reset = QDBusMessage::createMethodCall(service.name, service.path, service.interface,
                                                                QStringLiteral("Reset"));
            Connection().call(reset);
        }
    }

private:
    std::vector<Service> started_;
};

// What one desktop has on its session bus.
struct Desktop {
    PrivateBus* bus = nullptr;
    bool powerManagement = false;
    bool sessionManager = false;
    bool portal = false;
    bool OwnService() const { return powerManagement || sessionManager; }
};
enum DesktopKind { kPlasmaOrXfce, kGnome, kPortalOnly, kNoDesktopService, kDesktopKinds };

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

struct LogindLock {
    QString what, who, why, mode;
};

} // namespace

class IdleSleepInhibitorTests : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;
    std::unique_ptr<PrivateBus> plasma_; // the power manager and a portal
    std::unique_ptr<PrivateBus> gnome_;  // the session manager and a portal
    std::unique_ptr<PrivateBus> portal_; // a portal alone
    std::unique_ptr<PrivateBus> none_;   // nothing at all
    std::array<Desktop, kDesktopKinds> desktops_;
    QString systemAddress_;
    QDBusConnection system_{QString()}; // the test's own, to the mock logind
    int connections_ = 0;
    QStringList connectionNames_;

    // The binding as the program has it: connections of its own, the system
    // bus the private one with the mock logind.
    std::unique_ptr<IdleSleepInhibitor> Bind(const Desktop& desktop,
                                             std::chrono::milliseconds timeout = IdleSleepInhibitor::kCallTimeout) {
        const QString session = QStringLiteral("awake-session-%1").arg(++connections_);
        const QString system = QStringLiteral("awake-system-%1").arg(connections_);
        connectionNames_ << session << system;
        const QDBusConnection bus = desktop.bus->Connect(session);
        if (desktop.portal) {
            QString caller = bus.baseService().mid(1);
            caller.replace(QLatin1Char('.'), QLatin1Char('_'));
            QDBusMessage setCaller = QDBusMessage::createMethodCall(kPortal.name, kPortal.path, kPortal.interface,
                                                                    QStringLiteral("SetCaller"));
            setCaller << caller;
            desktop.bus->Connection().call(setCaller);
        }
        const QString address = systemAddress_;
        return std::make_unique<IdleSleepInhibitor>(
            bus, [address, system] { return QDBusConnection::connectToBus(address, system); }, timeout);
    }

    QList<LogindLock> LogindLocks() const {
        QList<LogindLock> locks;
        const QDBusMessage reply = system_.call(QDBusMessage::createMethodCall(
            kLogind.name, kLogind.path, kLogind.interface, QStringLiteral("ListInhibitors")));
        if (reply.type() != QDBusMessage::ReplyMessage) return locks;
        const auto list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            LogindLock lock;
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> lock.what >> lock.who >> lock.why >> lock.mode >> uid >> pid;
            list.endStructure();
            locks << lock;
        }
        list.endArray();
        return locks;
    }

    static QStringList Requests(const Desktop& desktop) {
        const QDBusMessage reply = desktop.bus->Connection().call(
            QDBusMessage::createMethodCall(kPortal.name, kPortal.path, kPortal.interface, QStringLiteral("Requests")));
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().at(0).toStringList() : QStringList();
    }
    static int Closes(const Desktop& desktop, const QString& request) {
        return static_cast<int>(MockedCalls(desktop.bus->Connection(), kPortal.name, request, QStringLiteral("Close")).size());
    }
    static QList<QVariantList> Inhibits(const Desktop& desktop, const Service& service) {
        return Calls(desktop.bus->Connection(), service, QStringLiteral("Inhibit"));
    }
    // The cookies given back, in order.
    static QList<uint> Released(const Desktop& desktop, const Service& service, const QString& method) {
        QList<uint> cookies;
        for (const QVariantList& call : Calls(desktop.bus->Connection(), service, method)) cookies << call.at(0).toUInt();
        return cookies;
    }
    static QList<uint> PowerManagementReleased(const Desktop& desktop) {
        return Released(desktop, kPowerManagement, QStringLiteral("UnInhibit"));
    }
    static QList<uint> SessionManagerReleased(const Desktop& desktop) {
        return Released(desktop, kSessionManager, QStringLiteral("Uninhibit"));
    }
    // logind holds exactly one lock, this hold's.
    bool LogindHolds(const QString& reason) const {
        const QList<LogindLock> locks = LogindLocks();
        return locks.size() == 1 && locks.at(0).what == QStringLiteral("idle") && locks.at(0).who == kApplicationName &&
               locks.at(0).why == reason && locks.at(0).mode == QStringLiteral("block");
    }
    void ClearLogindCalls() const { CallMock(system_, kLogind.name, kLogind.path, QStringLiteral("ClearCalls")); }
    int LogindAsked() const { return static_cast<int>(Calls(system_, kLogind, QStringLiteral("Inhibit")).size()); }
    QString LogindLockList() const {
        QStringList shown;
        for (const LogindLock& lock : LogindLocks()) shown << QStringList{lock.what, lock.who, lock.why, lock.mode}.join(u',');
        return shown.join(u';');
    }

    // The hold of `reason`, the `nth` one asked of each service, reached
    // what this desktop honours and nothing else.
    void ExpectHeld(const Desktop& desktop, const QString& reason, int nth = 1) {
        if (desktop.powerManagement) {
            QTRY_COMPARE(Inhibits(desktop, kPowerManagement).size(), nth);
            QCOMPARE(Inhibits(desktop, kPowerManagement).at(nth - 1), (QVariantList{kApplicationName, reason}));
        }
        if (desktop.sessionManager) {
            QTRY_COMPARE(Inhibits(desktop, kSessionManager).size(), nth);
            // No window; 4, suspend, and not 8, which keeps the screen on.
            QCOMPARE(Inhibits(desktop, kSessionManager).at(nth - 1), (QVariantList{kApplicationName, 0u, reason, 4u}));
        }
        if (desktop.OwnService()) {
            QTest::qWait(300); // time enough for a fallback that should not come
            if (desktop.portal) QVERIFY(Inhibits(desktop, kPortal).isEmpty());
            QCOMPARE(LogindAsked(), 0);
            return;
        }
        if (desktop.portal) {
            QTRY_COMPARE(Inhibits(desktop, kPortal).size(), nth);
            const QVariantList inhibit = Inhibits(desktop, kPortal).at(nth - 1);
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

    // Each of the first `holds` holds has been given back.
    void ExpectReleased(const Desktop& desktop, int holds = 1) {
        QList<uint> powerManagement, sessionManager;
        for (int i = 0; i < holds; ++i) {
            powerManagement << kFirstPowerManagementCookie + static_cast<uint>(i);
            sessionManager << kFirstSessionManagerCookie + static_cast<uint>(i);
        }
        if (desktop.powerManagement) QTRY_COMPARE(PowerManagementReleased(desktop), powerManagement);
        if (desktop.sessionManager) QTRY_COMPARE(SessionManagerReleased(desktop), sessionManager);
        if (!desktop.OwnService() && desktop.portal) {
            QTRY_COMPARE(Requests(desktop).size(), holds);
            for (const QString& request : Requests(desktop)) QTRY_COMPARE(Closes(desktop, request), 1);
        }
        QTRY_VERIFY(LogindLocks().isEmpty());
    }

    // Keeps what this desktop is asked busy for a while.
    void StallSleepInhibitors(const Desktop& desktop, std::chrono::milliseconds howLong) {
        const QDBusConnection bus = desktop.bus->Connection();
        if (desktop.powerManagement) Stall(bus, kPowerManagement, howLong);
        if (desktop.sessionManager) Stall(bus, kSessionManager, howLong);
        if (!desktop.OwnService()) {
            if (desktop.portal) Stall(bus, kPortal, howLong);
            Stall(system_, kLogind, howLong);
        }
        QTest::qWait(100); // the stalls are under way before anything else comes
    }

    static bool StartDesktop(PrivateBus& bus, bool powerManagement, bool sessionManager, bool portal) {
        if (powerManagement) bus.Start(kPowerManagement);
        if (sessionManager) bus.Start(kSessionManager);
        if (portal) bus.Start(kPortal);
        return bus.Connected() && (!powerManagement || bus.Wait(kPowerManagement, kPowerManagementMethods)) &&
               (!sessionManager || bus.Wait(kSessionManager, kSessionManagerMethods)) &&
               (!portal || bus.Wait(kPortal, kPortalMethods));
    }

private Q_SLOTS:
    void initTestCase() {
        // Never the real system bus: only the private one with the mock
        // logind, which real logind could not be (it has no mock interface).
        systemAddress_ = qEnvironmentVariable("VESPERON_PRIVATE_SYSTEM_BUS");
        QVERIFY2(!systemAddress_.isEmpty() && qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS") == systemAddress_ &&
                     !systemAddress_.contains(QStringLiteral("/run/dbus/system_bus_socket")),
                 "run this under tests/support/with_mock_logind.py --empty-bus");
        QVERIFY2(!qEnvironmentVariable("VESPERON_EMPTY_BUS").isEmpty(), "no empty bus: run with --empty-bus");
        system_ = QDBusConnection::connectToBus(systemAddress_, QStringLiteral("test-system"));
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
        desktops_[kPlasmaOrXfce] = {plasma_.get(), true, false, true};
        desktops_[kGnome] = {gnome_.get(), false, true, true};
        desktops_[kPortalOnly] = {portal_.get(), false, false, true};
        desktops_[kNoDesktopService] = {none_.get(), false, false, false};
    }
    void cleanupTestCase() {
        plasma_.reset();
        gnome_.reset();
        portal_.reset();
        none_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("test-system"));
    }
    void init() {
        for (const Desktop& desktop : desktops_) desktop.bus->Reset();
        ClearLogindCalls();
    }
    void cleanup() {
        // Whatever a failed test left held is dropped with its connections.
        for (const QString& name : std::as_const(connectionNames_)) QDBusConnection::disconnectFromBus(name);
        connectionNames_.clear();
        QTRY_VERIFY(LogindLocks().isEmpty());
    }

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
