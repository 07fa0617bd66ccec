#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>
#include <vector>

// A session bus of the test's own, with python-dbusmock's stand-ins for the
// desktop's services on it: never the machine's own bus.
namespace vesperon::testing {

// A bus daemon that starts no services; only the test talks to it. The
// mocks started on it end with it.
class PrivateSessionBus {
public:
    PrivateSessionBus(const QString& name, const QTemporaryDir& folder);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool Connected() const { return connection_.isConnected(); }
    QDBusConnection Connection() const { return connection_; }
    // A new connection to this bus, as a program has its own.
    QDBusConnection Connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }

    // Starts `python3 -m dbusmock ARGUMENTS` on this bus. Its log of the
    // calls is not read (the call log is asked for over the bus instead):
    // it must not fill a pipe and stop the mock.
    QProcess& StartMock(const QStringList& arguments);

private:
    QString name_;
    QString address_;
    QProcess daemon_;
    std::vector<std::unique_ptr<QProcess>> mocks_;
    QDBusConnection connection_{QString()};
};

// A call of the mock's own interface (AddMethod, GetMethodCalls, ...) on the
// object at service and path.
QDBusMessage CallMock(const QDBusConnection& bus, const QString& service, const QString& path, const QString& method,
                      const QVariantList& arguments = {});

// The arguments of each call of `method` the mocked object has had so far.
QList<QVariantList> MockedCalls(const QDBusConnection& bus, const QString& service, const QString& path,
                                const QString& method);

} // namespace vesperon::testing
