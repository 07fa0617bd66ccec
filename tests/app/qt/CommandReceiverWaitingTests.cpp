// Requests that wait their turn: behind an open message box, in a burst
// (and refused when too many wait), and at the program's end.
#include "CommandReceiverFixture.h"

#include <QDBusMessage>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <string>
#include <vector>

class CommandReceiverWaitingTests : public CommandReceiverFixture {
    Q_OBJECT

private Q_SLOTS:
    // While a message box is open an arming waits for it, for a second at
    // most; what comes before it is answered at once.
    void anOpenBoxHoldsBackAnArming_data() {
        QTest::addColumn<int>("openMs");
        QTest::addColumn<bool>("armed");
        QTest::newRow("closed within the wait") << 300 << true;
        QTest::newRow("open past the wait") << qt::CommandReceiver::kBoxWaitMs + 400 << false;
    }
    void anOpenBoxHoldsBackAnArming() {
        QFETCH(int, openMs);
        QFETCH(bool, armed);
        Start(BoundWindow::Boxes::Real);
        QDBusPendingCall status = Send(CallOf(QStringLiteral("Status")));
        QDBusPendingCall arm = Send(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "in", QStringLiteral("0:10:0"))));
        bool statusWhileOpen = false;
        bool armWhileOpen = true;
        std::vector<std::string> whileOpen;
        QTimer::singleShot(openMs, [&] {
            statusWhileOpen = status.isFinished();
            armWhileOpen = arm.isFinished();
            whileOpen = WhatTheWindowShows(Form());
            QApplication::activeModalWidget()->close();
        });
        const auto before = WhatTheWindowShows(Form());
        bound_->realMessages.ShowMessage("Only AlphaNumerical input!");
        QVERIFY(statusWhileOpen);
        QCOMPARE(whileOpen, before);
        const QDBusMessage reply = Wait(arm);
        if (armed) {
            QVERIFY(!armWhileOpen);
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
            QCOMPARE(Form().Label20.Caption(), std::string("Countdown Active"));
        } else {
            QVERIFY(armWhileOpen);
            ExpectError(reply, qt::bus::kRefused, QStringLiteral("The window's message box is open: close it, then try again"));
            QCOMPARE(WhatTheWindowShows(Form()), before);
        }
    }

    // A burst is answered in full, taken one request a turn of the event
    // loop (its own events go on between), and what does not fit in the
    // line is refused at once.
    void aBurstIsTakenInTurns() {
        constexpr int kBurst = 200;
        std::vector<QDBusPendingCall> calls;
        for (int i = 1; i <= kBurst; ++i) {
            calls.push_back(i % 2 == 0 ? Send(CallOf(QStringLiteral("Status")))
                                       : Send(CallOf(QStringLiteral("Arm"),
                                                     ArmArguments("shutdown", "in", QStringLiteral("0:0:%1").arg(i)))));
        }
        // The program is busy while they come: they all wait at once.
        QThread::msleep(500);
        int turns = 0;
        QTimer heartbeat;
        heartbeat.setInterval(0);
        connect(&heartbeat, &QTimer::timeout, [&] { ++turns; });
        heartbeat.start();
        int carried = 0;
        int busy = 0;
        int lastArmed = 0;
        for (int i = 1; i <= kBurst; ++i) {
            const QDBusMessage reply = Wait(calls[static_cast<std::size_t>(i - 1)]);
            if (reply.type() == QDBusMessage::ReplyMessage) {
                ++carried;
                if (i % 2 != 0) lastArmed = i;
            } else {
                ExpectError(reply, qt::bus::kBusy, QStringLiteral("Too many requests are waiting: try again"));
                ++busy;
            }
        }
        heartbeat.stop();
        QCOMPARE(carried + busy, kBurst);
        QVERIFY(carried >= static_cast<int>(qt::CommandReceiver::kMostWaiting));
        QVERIFY2(busy > 0, "more than may wait came at once, and none was refused");
        QVERIFY2(turns >= carried - 1, qPrintable(QStringLiteral("%1 turns for %2 requests").arg(turns).arg(carried)));
        QCOMPARE(Form().Edit3.Text(), std::to_string(lastArmed));
    }

    // The program's end answers what still waits.
    void theEndAnswersWhatWaits() {
        Start(BoundWindow::Boxes::Real);
        QDBusPendingCall arm = Send(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "in", QStringLiteral("0:10:0"))));
        QTimer::singleShot(300, [&] {
            receiver_.reset();
            QApplication::activeModalWidget()->close();
        });
        bound_->realMessages.ShowMessage("Only AlphaNumerical input!");
        ExpectError(Wait(arm), qt::bus::kEnding, QStringLiteral("The program is ending"));
        QVERIFY(!Form().Timer1.Enabled());
    }
};

QTEST_MAIN(CommandReceiverWaitingTests)
#include "CommandReceiverWaitingTests.moc"
