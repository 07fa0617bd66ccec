#pragma once

// What the tests of the running program's end of the command line share
// (each runs on a session bus of its own, under dbus-run-session).
#include "BoundWindow.h"
#include "CommandBus.h"
#include "CommandReceiver.h"
#include "WindowState.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTest>

#include <memory>
#include <string_view>

using namespace vesperon;
using vesperon::testing::At;
using vesperon::testing::BoundWindow;
using vesperon::testing::kSomeDay;
using vesperon::testing::WhatTheWindowShows;

inline QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline const QString kInterface = Q(qt::bus::kInterface);

inline QDBusMessage CallOf(const QString& member, const QVariantList& arguments = {}, const QString& interface = kInterface) {
    QDBusMessage call = QDBusMessage::createMethodCall(Q(qt::bus::kName), Q(qt::bus::kPath), interface, member);
    call.setArguments(arguments);
    return call;
}

inline QVariantList ArmArguments(const char* action, const char* trigger, const QString& moment) {
    return {QString::fromLatin1(action), QString::fromLatin1(trigger), moment};
}

// The program's end of the command line serving the window of a test, on
// the session bus, and another program on the same bus that calls it.
class CommandReceiverFixture : public QObject {
    Q_OBJECT

protected:
    // 12:00:00 on some day, in virtual time.
    std::unique_ptr<BoundWindow> bound_;
    std::unique_ptr<qt::CommandReceiver> receiver_;
    // Another program on the same bus.
    QDBusConnection caller_{QString()};

    TForm2& Form() { return *bound_->form; }

    QDBusPendingCall Send(const QDBusMessage& call) { return caller_.asyncCall(call, 10'000); }
    static QDBusMessage Wait(QDBusPendingCall pending) {
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 10'000)) return {};
        return pending.reply();
    }
    QDBusMessage Ask(const QDBusMessage& call) { return Wait(Send(call)); }

    void ExpectError(const QDBusMessage& reply, std::string_view name, const QString& text = {}) {
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), Q(name));
        if (!text.isNull()) QCOMPARE(reply.errorMessage(), text);
    }

    void ExpectNothingShown() {
        QVERIFY(bound_->dialogs.messages.empty());
        QVERIFY(bound_->dialogs.errors.empty());
    }

    void Start(BoundWindow::Boxes boxes) {
        receiver_.reset();
        bound_.reset();
        bound_ = std::make_unique<BoundWindow>(At(kSomeDay, 12, 0, 0), boxes);
        receiver_ = std::make_unique<qt::CommandReceiver>(QDBusConnection::sessionBus());
        QCOMPARE(receiver_->ClaimName(), qt::CommandReceiver::Claim::Owned);
        receiver_->Serve(Form());
    }

private Q_SLOTS:
    void initTestCase() {
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY2(!address.isEmpty(), "run under dbus-run-session");
        caller_ = QDBusConnection::connectToBus(address, QStringLiteral("caller"));
        QVERIFY(caller_.isConnected());
    }
    void init() { Start(BoundWindow::Boxes::Recorded); }
    void cleanup() {
        receiver_.reset();
        bound_.reset();
    }
    void cleanupTestCase() { QDBusConnection::disconnectFromBus(QStringLiteral("caller")); }
};
