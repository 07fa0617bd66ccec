#pragma once

// What the tests of the idle-sleep hold share: python-dbusmock mocks of the
// power manager, GNOME's session manager and the desktop portal on session
// buses of the test's own, one bus per kind of desktop, and dbusmock's
// logind template on the private system bus of with_mock_logind.py; the
// binding as the program has it, and what each service was asked and
// given back. The mocks can be stalled (kept busy for a while) to make an
// answer come late.
#include "IdleSleepInhibitor.h"
#include "PrivateSessionBus.h"

#include <QDBusConnection>
#include <QObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantList>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace vesperon::testing::idle_sleep {

inline const QString kApplicationName = QStringLiteral("Vesperon");
inline const QString kFirstReason = QStringLiteral("Shutdown at 23:00");
inline const QString kSecondReason = QStringLiteral("Restart at 23:30");

struct Service {
    QString name;
    QString path;
    QString interface;
};
extern const Service kPowerManagement;
extern const Service kSessionManager;
extern const Service kPortal;
extern const Service kLogind;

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
extern const Method kStall;
extern const std::vector<Method> kPowerManagementMethods;

// The arguments of each call of `method` the service has had so far.
QList<QVariantList> Calls(const QDBusConnection& bus, const Service& service, const QString& method);
// Gives the mocked service these methods; false, with a warning, if it
// did not take one.
bool AddMethods(const QDBusConnection& bus, const Service& service, const std::vector<Method>& methods);
// Keeps the mock busy, so what it is asked next is answered only after.
void Stall(const QDBusConnection& bus, const Service& service, std::chrono::milliseconds howLong);

// A session bus of the test's own, with the mocks of one desktop on it.
class PrivateBus : public PrivateSessionBus {
public:
    using PrivateSessionBus::PrivateSessionBus;

    bool Has(const Service& service) const;
    // Starts the mock; it answers once Wait() has seen it on the bus.
    void Start(const Service& service);
    bool Wait(const Service& service, const std::vector<Method>& methods);
    void Reset() const;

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
// Starts the mocks of the services named on this bus; true once each answers.
bool StartDesktop(PrivateBus& bus, bool powerManagement, bool sessionManager, bool portal);

enum DesktopKind { kPlasmaOrXfce, kGnome, kPortalOnly, kNoDesktopService, kDesktopKinds };

// One row per kind of desktop, named with the suffix, its kind in the
// first column and the rest filled in by `columns`.
void AddDesktopRows(const char* suffix, const std::function<void(QTestData&)>& columns);

struct LogindLock {
    QString what, who, why, mode;
};

// The buses of every kind of desktop and the test's own connection to the
// mock logind, set up once for a test class derived from this one, and what
// its tests ask of them.
class IdleSleepFixture : public QObject {
    Q_OBJECT

protected:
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
    std::unique_ptr<qt::IdleSleepInhibitor> Bind(
        const Desktop& desktop, std::chrono::milliseconds timeout = qt::IdleSleepInhibitor::kCallTimeout);

    QList<LogindLock> LogindLocks() const;
    static QStringList Requests(const Desktop& desktop);
    static int Closes(const Desktop& desktop, const QString& request);
    static QList<QVariantList> Inhibits(const Desktop& desktop, const Service& service);
    // The cookies given back, in order.
    static QList<uint> PowerManagementReleased(const Desktop& desktop);
    static QList<uint> SessionManagerReleased(const Desktop& desktop);
    // logind holds exactly one lock, this hold's.
    bool LogindHolds(const QString& reason) const;
    void ClearLogindCalls() const;
    int LogindAsked() const;
    QString LogindLockList() const;

    // The hold of `reason`, the `nth` one asked of each service, reached
    // what this desktop honours and nothing else.
    void ExpectHeld(const Desktop& desktop, const QString& reason, int nth = 1);
    // Each of the first `holds` holds has been given back.
    void ExpectReleased(const Desktop& desktop, int holds = 1);
    // Keeps what this desktop is asked busy for a while.
    void StallSleepInhibitors(const Desktop& desktop, std::chrono::milliseconds howLong);

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
};

} // namespace vesperon::testing::idle_sleep
