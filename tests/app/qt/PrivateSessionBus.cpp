#include "PrivateSessionBus.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QFile>
#include <QProcessEnvironment>

namespace vesperon::testing {

namespace {
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

void Stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(5'000)) process.kill();
}
} // namespace

PrivateSessionBus::PrivateSessionBus(const QString& name, const QTemporaryDir& folder) : name_(name) {
    const QString config = folder.filePath(name + QStringLiteral(".conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow receive_sender=\"*\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
               "</busconfig>\n");
    file.close();
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5'000)) return;
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5'000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (!address_.isEmpty()) connection_ = QDBusConnection::connectToBus(address_, name_);
}

PrivateSessionBus::~PrivateSessionBus() {
    QDBusConnection::disconnectFromBus(name_);
    for (auto& mock : mocks_) Stop(*mock);
    Stop(daemon_);
}

QProcess& PrivateSessionBus::StartMock(const QStringList& arguments) {
    QProcess& mock = *mocks_.emplace_back(std::make_unique<QProcess>());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    mock.setProcessEnvironment(environment);
    mock.setStandardOutputFile(QProcess::nullDevice());
    mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
    return mock;
}

QDBusMessage CallMock(const QDBusConnection& bus, const QString& service, const QString& path, const QString& method,
                      const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, kMockInterface, method);
    call.setArguments(arguments);
    return bus.call(call);
}

QList<QVariantList> MockedCalls(const QDBusConnection& bus, const QString& service, const QString& path,
                                const QString& method) {
    QList<QVariantList> calls;
    const QDBusMessage reply = CallMock(bus, service, path, QStringLiteral("GetMethodCalls"), {method});
    if (reply.type() != QDBusMessage::ReplyMessage) return calls;
    const auto log = reply.arguments().at(0).value<QDBusArgument>();
    log.beginArray();
    while (!log.atEnd()) {
        quint64 when = 0;
        QVariantList arguments;
        log.beginStructure();
        log >> when;
        log.beginArray();
        while (!log.atEnd()) {
            QDBusVariant argument;
            log >> argument;
            arguments << argument.variant();
        }
        log.endArray();
        log.endStructure();
        calls << arguments;
    }
    log.endArray();
    return calls;
}

} // namespace vesperon::testing
