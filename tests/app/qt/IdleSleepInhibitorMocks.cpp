// The mocks of each desktop's service and of logind, as the tests of the
// idle-sleep hold set them up: what each method answers, and a bus of the
// test's own for the mocks of one desktop.
#include "IdleSleepInhibitorFixture.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <utility>

namespace vesperon::testing::idle_sleep {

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

// Stall takes one double, in seconds, and the mock runs time.sleep on it inside the call. The
// service is therefore busy for that long, which the tests use to make answers arrive late.
const Method kStall{QStringLiteral("Stall"), QStringLiteral("d"), QString(), QStringLiteral("time.sleep(args[0])")};

// Inhibit hands out cookies that count up from the counter. Reset sets that counter to
// kFirstPowerManagementCookie - 1, so the first Inhibit after a reset returns
// kFirstPowerManagementCookie and each later one returns one more. UnInhibit has no code, so the
// mock only records its call.
const std::vector<Method> kPowerManagementMethods{
    {QStringLiteral("Inhibit"), QStringLiteral("ss"), QStringLiteral("u"),
     QStringLiteral("self.cookie += 1\nret = dbus.UInt32(self.cookie)")},
    {QStringLiteral("UnInhibit"), QStringLiteral("u"), QString(), QString()},
    {QStringLiteral("Reset"), QString(), QString(), QStringLiteral("self.cookie = %1").arg(kFirstPowerManagementCookie - 1)},
    kStall,
};
// This works like the power-management list, but Inhibit takes four arguments and Reset restarts
// the count at kFirstSessionManagerCookie. The method that gives a hold back is spelled Uninhibit
// here.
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

// Returns the argument lists recorded for each call of method on this service's object, in the
// form MockedCalls gives them.
QList<QVariantList> Calls(const QDBusConnection& bus, const Service& service, const QString& method) {
    return MockedCalls(bus, service.name, service.path, method);
}

// Adds the methods in order and stops at the first reply that is not a normal reply, warning with
// its error message. Methods added before that one stay on the mock.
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

// The call is sent without waiting for its reply, so the test is not blocked while the service
// sleeps. The milliseconds become seconds here: 1'500ms is sent as 1.5.
void Stall(const QDBusConnection& bus, const Service& service, std::chrono::milliseconds howLong) {
    QDBusMessage stall = QDBusMessage::createMethodCall(service.name, service.path, service.interface, kStall.name);
    stall << static_cast<double>(howLong.count()) / 1000.0;
    bus.send(stall);
}

bool PrivateBus::Has(const Service& service) const {
    return Connection().interface()->isServiceRegistered(service.name);
}

void PrivateBus::Start(const Service& service) {
    StartMock({service.name, service.path, service.interface});
    started_.push_back(service);
}

bool PrivateBus::Wait(const Service& service, const std::vector<Method>& methods) {
    // Polls up to 200 times, 50 ms apart, which gives about ten seconds for the name to appear on
    // the bus. Methods are added only if it appeared.
    for (int i = 0; i < 200 && !Has(service); ++i) QTest::qWait(50);
    return Has(service) && AddMethods(Connection(), service, methods);
}

// Runs for every service started on this bus, in start order. It clears the calls the mock has
// recorded, then calls the service's own Reset, which restarts the cookie count or empties the
// portal's request list.
void PrivateBus::Reset() const {
    for (const Service& service : started_) {
        CallMock(Connection(), service.name, service.path, QStringLiteral("ClearCalls"));
        QDBusMessage reset =
            QDBusMessage::createMethodCall(service.name, service.path, service.interface, QStringLiteral("Reset"));
        // call blocks until the reply comes, so the reset is in place before the test's next hold.
        Connection().call(reset);
    }
}

// Every requested service is started before any is waited on. If the bus is not connected, the
// function returns false without waiting. Otherwise the && chain waits on each service in turn and
// stops at the first that fails.
bool StartDesktop(PrivateBus& bus, bool powerManagement, bool sessionManager, bool portal) {
    if (powerManagement) bus.Start(kPowerManagement);
    if (sessionManager) bus.Start(kSessionManager);
    if (portal) bus.Start(kPortal);
    return bus.Connected() && (!powerManagement || bus.Wait(kPowerManagement, kPowerManagementMethods)) &&
           (!sessionManager || bus.Wait(kSessionManager, kSessionManagerMethods)) &&
           (!portal || bus.Wait(kPortal, kPortalMethods));
}

} // namespace vesperon::testing::idle_sleep
