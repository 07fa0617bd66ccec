// Requests that wait their turn: behind an open message box, in a burst
// (and refused when too many wait), and at the program's end.
#include "CommandReceiverFixture.h"

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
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
        QTest::newRow("open past the wait") << 1'400 << false;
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
        QVERIFY(carried >= 32);
        QVERIFY2(busy > 0, "more than may wait came at once, and none was refused");
        QVERIFY2(turns >= carried - 1, qPrintable(QStringLiteral("%1 turns for %2 requests").arg(turns).arg(carried)));
        QCOMPARE(Form().Edit3.Text(), std::to_string(lastArmed));
    }

    // The line holds 32 requests: with a box open the armings stay in it,
    // so of 33 exactly the last is refused, at once, and the rest are
    // answered once the box closes.
    void theLineHoldsThirtyTwo() {
        Start(BoundWindow::Boxes::Real);
        constexpr int kArmings = 33;
        std::vector<QDBusPendingCall> calls;
        for (int i = 1; i <= kArmings; ++i) {
            const QString delay = QStringLiteral("0:0:%1").arg(i);
            calls.push_back(Send(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "in", delay))));
        }
        // The program is busy while they come: they reach it together, as
        // the box opens.
        QThread::msleep(500);
        // Closed once the refusal has come (nothing else is answered while
        // it is open), or after a while if none comes.
        QElapsedTimer open;
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, [&] {
            const bool anyAnswered = std::any_of(calls.begin(), calls.end(), [](const QDBusPendingCall& call) {
                return call.isFinished();
            });
            if (!anyAnswered && open.elapsed() < 5'000) return;
            look.stop();
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        open.start();
        look.start();
        bound_->realMessages.ShowMessage("Only AlphaNumerical input!");
        std::vector<int> busy;
        for (int i = 1; i <= kArmings; ++i) {
            const QDBusMessage reply = Wait(calls[static_cast<std::size_t>(i - 1)]);
            QVERIFY2(reply.type() != QDBusMessage::InvalidMessage,
                     qPrintable(QStringLiteral("arming %1 unanswered").arg(i)));
            if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == Q(qt::bus::kBusy)) busy.push_back(i);
        }
        QCOMPARE(busy, std::vector<int>{kArmings});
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
