// Requests as the window carries them out: the answers in the window's
// words, a request past its deadline never carried out, and slow window
// work that comes after the answer.
#include "CommandReceiverFixture.h"

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <string>
#include <thread>

class CommandReceiverCarryingTests : public CommandReceiverFixture {
    Q_OBJECT

private Q_SLOTS:
    // Each request as the window carries it out, in turn: the answer is
    // the window's own, word for word.
    void requestsAreCarriedOutByTheWindow() {
        const QDBusMessage armed = Ask(CallOf(QStringLiteral("Arm"), ArmArguments("restart", "in", QStringLiteral("0:0:30"))));
        QCOMPARE(armed.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(armed.signature(), QStringLiteral("s"));
        QCOMPARE(armed.arguments().at(0).toString(), QStringLiteral("Restart at 2008-01-13 12:00:30 (in 0:0:30)"));
        QVERIFY(Form().RadioButton2.Checked());
        QCOMPARE(Form().Edit1.Text() + "/" + Form().Edit2.Text() + "/" + Form().Edit3.Text(), std::string("0/0/30"));
        QCOMPARE(Form().Label20.Caption(), std::string("Countdown Active"));

        const QDBusMessage status = Ask(CallOf(QStringLiteral("Status")));
        QCOMPARE(status.signature(), QStringLiteral("bs"));
        QCOMPARE(status.arguments(), (QVariantList{true, armed.arguments().at(0)}));

        const auto before = WhatTheWindowShows(Form());
        ExpectError(Ask(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "in", QStringLiteral("1193:2:48")))),
                    qt::bus::kRefused,
                    QStringLiteral("The delay must not be longer than 1193 hours, 2 minutes and 47 seconds."));
        QCOMPARE(WhatTheWindowShows(Form()), before);

        QCOMPARE(Ask(CallOf(QStringLiteral("Cancel"))).arguments(), (QVariantList{QStringLiteral("Cancelled: Not Active")}));
        QCOMPARE(Ask(CallOf(QStringLiteral("Status"))).arguments(), (QVariantList{false, QStringLiteral("Not Active")}));
        QCOMPARE(Ask(CallOf(QStringLiteral("Cancel"))).arguments(),
                 (QVariantList{QStringLiteral("Nothing to cancel: Not Active")}));

        const QDBusMessage atTime = Ask(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "at", QStringLiteral("12:30"))));
        QCOMPARE(atTime.type(), QDBusMessage::ReplyMessage);
        QVERIFY(atTime.arguments().at(0).toString().endsWith(QStringLiteral(" 12:30:00 (in 0:30:0)")));
        QCOMPARE(Form().Label20.Caption(), std::string("Time Active"));

        // A moment of the longest length taken is carried out.
        const QString longest = QString(59, QLatin1Char('0')) + "0:1:0";
        QCOMPARE(longest.size(), static_cast<qsizetype>(qt::bus::kLongestArmString));
        QCOMPARE(Ask(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "in", longest))).type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(Form().Edit1.Text() + "/" + Form().Edit2.Text() + "/" + Form().Edit3.Text(), std::string("0/1/0"));

        // Postpone is the countdown's: true and the new status, or false when nothing is armed.
        const QDBusMessage postponed = Ask(CallOf(QStringLiteral("Postpone")));
        QCOMPARE(postponed.signature(), QStringLiteral("bs"));
        QCOMPARE(postponed.arguments(), (QVariantList{true, QStringLiteral("Shutdown at 2008-01-13 12:11:00 (in 0:11:0)")}));
        QCOMPARE(Ask(CallOf(QStringLiteral("Status"))).arguments().at(1), postponed.arguments().at(1));
        Ask(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "in", QStringLiteral("1193:0:0"))));
        const auto armedLong = WhatTheWindowShows(Form());
        ExpectError(Ask(CallOf(QStringLiteral("Postpone"))), qt::bus::kRefused, qt::ToQString(kPostponeTooFar));
        QCOMPARE(WhatTheWindowShows(Form()), armedLong);
        Ask(CallOf(QStringLiteral("Cancel")));
        QCOMPARE(Ask(CallOf(QStringLiteral("Postpone"))).arguments(),
                 (QVariantList{false, QStringLiteral("Nothing to postpone: Not Active")}));

        bound_->window.Hide();
        const QDBusMessage shown = Ask(CallOf(QStringLiteral("Show")));
        QCOMPARE(shown.type(), QDBusMessage::ReplyMessage);
        QVERIFY(shown.arguments().isEmpty());
        QVERIFY(bound_->window.isVisible());
        ExpectNothingShown();

        // Once the window has closed, nothing more is carried out.
        Form().Close();
        ExpectError(Ask(CallOf(QStringLiteral("Status"))), qt::bus::kEnding);
    }

    // A request carries the time by which its caller must have its answer:
    // one that a held-up program (a debugger, a stopped job, swapping)
    // comes to only later is refused and never carried out, so the caller's
    // "could not be reached" stays true; one in time is carried out.
    void aRequestPastItsDeadlineIsNeverCarriedOut_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<int>("heldUpMs");  // the program does nothing this long
        QTest::addColumn<int>("deadlineMs"); // from the request's sending
        QTest::addColumn<QString>("status"); // afterwards
        const QVariantList arming = ArmArguments("shutdown", "in", QStringLiteral("0:25:0"));
        QTest::newRow("an arming in time") << "Arm" << arming << 0 << 1'000 << "Countdown Active";
        QTest::newRow("an arming late") << "Arm" << arming << 400 << 200 << "Not Active";
        QTest::newRow("a cancel in time") << "Cancel" << QVariantList{} << 0 << 1'000 << "Not Active";
        QTest::newRow("a cancel late") << "Cancel" << QVariantList{} << 400 << 200 << "Countdown Active";
        QTest::newRow("a deadline already passed") << "Cancel" << QVariantList{} << 0 << -1 << "Countdown Active";
    }
    void aRequestPastItsDeadlineIsNeverCarriedOut() {
        QFETCH(QString, member);
        QFETCH(QVariantList, arguments);
        QFETCH(int, heldUpMs);
        QFETCH(int, deadlineMs);
        QFETCH(QString, status);
        // Armed for ten minutes, except for the arming rows.
        if (member != QLatin1String("Arm")) {
            QCOMPARE(Ask(CallOf(QStringLiteral("Arm"), ArmArguments("restart", "in", QStringLiteral("0:10:0")))).type(),
                     QDBusMessage::ReplyMessage);
        }
        const auto before = WhatTheWindowShows(Form());
        const auto deadline = static_cast<qint64>(qt::bus::MonotonicMicroseconds()) + deadlineMs * 1'000LL;
        QVariantList withDeadline = arguments;
        withDeadline.push_back(QVariant::fromValue(static_cast<qulonglong>(deadline)));
        QDBusPendingCall call = Send(CallOf(member, withDeadline));
        QThread::msleep(static_cast<unsigned long>(heldUpMs)); // the event loop is held up with it
        const QDBusMessage reply = Wait(call);
        QCOMPARE(Q(Form().Label20.Caption()), status);
        if (heldUpMs > 0 || deadlineMs < 0) {
            ExpectError(reply, qt::bus::kLate, QStringLiteral("The request came after its deadline: nothing was changed"));
            QCOMPARE(WhatTheWindowShows(Form()), before);
        } else {
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        }
        ExpectNothingShown();
    }

    // Window work that is slow (a window shown or hidden, on a display
    // that makes it wait) comes after the answer: a caller waiting with the
    // command's limit has its answer at once.
    void aSlowWindowDoesNotHoldBackTheAnswer() {
        QCOMPARE(Ask(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "in", QStringLiteral("0:0:50")))).type(),
                 QDBusMessage::ReplyMessage);
        QVERIFY(Form().CountdownWindow.Visible());
        constexpr int kLimitMs = static_cast<int>(qt::bus::kAnswerLimit.count());
        bool hidden = false;
        Form().CountdownWindow.SetChangedObserver([&] {
            QThread::msleep(kLimitMs + 500);
            hidden = true;
        });
        std::atomic<qint64> tookMs{-1};
        QDBusMessage reply;
        const auto deadline = static_cast<qulonglong>(qt::bus::MonotonicMicroseconds() + 1'700'000U);
        // A caller of its own, on a thread of its own: the program's event
        // loop is busy with the window meanwhile.
        std::thread caller([&] {
            QDBusConnection other =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("slow-window"));
            QElapsedTimer clock;
            clock.start();
            reply = other.call(CallOf(QStringLiteral("Cancel"), {QVariant::fromValue(deadline)}), QDBus::Block, kLimitMs);
            tookMs = clock.elapsed();
        });
        const bool answered = QTest::qWaitFor([&] { return tookMs >= 0; }, 10'000);
        caller.join();
        QDBusConnection::disconnectFromBus(QStringLiteral("slow-window"));
        QVERIFY(answered);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(reply.arguments(), (QVariantList{QStringLiteral("Cancelled: Not Active")}));
        QVERIFY2(tookMs < kLimitMs / 2, qPrintable(QStringLiteral("answered in %1 ms").arg(tookMs.load())));
        QVERIFY(hidden);
        QCOMPARE(Form().Label20.Caption(), std::string("Not Active"));
    }
};

QTEST_MAIN(CommandReceiverCarryingTests)
#include "CommandReceiverCarryingTests.moc"
