// The notice beside the countdown, where the countdown cannot stay above
// the other windows (DesktopNoticesFixture.h): it follows the countdown
// and goes with it.
#include "DesktopNoticesFixture.h"

#include <QTest>

using namespace vesperon;
using namespace vesperon::testing::notices;

class DesktopNoticesCountdownTests : public NoticesFixture {
    Q_OBJECT

private Q_SLOTS:
    // Where the countdown cannot stay above the other windows (Wayland),
    // its sentence goes beside it as a critical notice that follows it and
    // goes with it; the form's own last notice, critical already, stays
    // instead. The countdown is tied to the notices as the program ties it
    // there.
    void aNoticeBesideTheCountdown_data() {
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QString>("answer");
        QTest::newRow("too short a wait for a notice, cancelled") << "8" << "CancelButton";
        QTest::newRow("too short a wait for a notice, postponed") << "8" << "PostponeButton";
        QTest::newRow("after the one-minute notice, cancelled") << "70" << "CancelButton";
    }
    void aNoticeBesideTheCountdown() {
        QFETCH(QString, delay);
        QFETCH(QString, answer);
        Bind(server_->Connection());
        bound_->countdown.SetDisplayFollower([this](bool shown, const QString& sentence) {
            if (shown) {
                notices_->ShowBesideCountdown(sentence);
            } else {
                notices_->CountdownClosed();
            }
        });
        ArmDelay(delay.toLatin1().constData());
        bound_->time.Advance(delay == QStringLiteral("70") ? 10'000 : 0);
        QTRY_VERIFY(bound_->countdown.isVisible());
        QTRY_COMPARE(Notifies().size(), 1);
        const QVariantList first = Notifies().at(0);
        QCOMPARE(first.at(1).toUInt(), 0u);
        QCOMPARE(first.at(5).toStringList(), kBothAnswers);
        QCOMPARE(HintsOf(first).value(QStringLiteral("urgency")).value<uchar>(), uchar{2});
        QCOMPARE(first.at(7).toInt(), 0);
        const bool beside = delay == QStringLiteral("8");
        QCOMPARE(first.at(4).toString(), beside ? QStringLiteral("The computer will shut down in 0:0:8.")
                                                : QStringLiteral("The computer will shut down at 22:59 (in 1 minute). "
                                                                 "Save your work."));
        QTest::qWait(300); // the server's id has come back
        bound_->time.Advance(2'000);
        if (beside) {
            // In the same place, with the time left as the window shows it;
            // answered there.
            QTRY_COMPARE(Notifies().last().at(4).toString(), QStringLiteral("The computer will shut down in 0:0:6."));
            const QList<QVariantList> followed = Notifies().mid(1);
            const uint id = followed.at(0).at(1).toUInt();
            QVERIFY(id != 0);
            for (const QVariantList& notify : followed) {
                QCOMPARE(notify.at(1).toUInt(), id);
                QCOMPARE(HintsOf(notify).value(QStringLiteral("urgency")).value<uchar>(), uchar{2});
            }
            server_->Emit(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {id, answer});
            QTRY_COMPARE(Closes().size(), 1);
            QCOMPARE(Closes().at(0).at(0).toUInt(), id);
        } else {
            // Answered in the countdown window.
            QTest::qWait(300);
            QCOMPARE(Notifies().size(), 1);
            TButton* button = bound_->form->NoticeAnswer(answer.toStdString());
            QVERIFY(button != nullptr);
            bound_->form->Input(*button, user::Click{});
            QTRY_COMPARE(Closes().size(), 1);
        }
        QTRY_VERIFY(!bound_->countdown.isVisible());
        // Nothing comes back in the seconds after (a postponed moment's own
        // ten-minute notice is due some seconds later).
        const qsizetype given = Notifies().size();
        bound_->time.Advance(3'000);
        QTest::qWait(300);
        QCOMPARE(Notifies().size(), given);
        QCOMPARE(Closes().size(), 1);
        QVERIFY(bound_->power.requests.empty());
        QVERIFY(tray_.shown.empty());
    }
};

QTEST_MAIN(DesktopNoticesCountdownTests)
#include "DesktopNoticesCountdownTests.moc"
