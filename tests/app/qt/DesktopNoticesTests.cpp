// The notices as desktop notifications, against python-dbusmock's
// notification daemon (DesktopNoticesFixture.h): what reaches the server,
// what its answers do to the form, notices in quick succession, and a
// server that shows no actions.
#include "DesktopNoticesFixture.h"

#include <QTest>

using namespace vesperon;
using namespace vesperon::testing::notices;

class DesktopNoticesTests : public NoticesFixture {
    Q_OBJECT

private Q_SLOTS:
    // Ten minutes before, a notice; one minute before, the critical one in
    // its place; each answer reaches the form as its button's click.
    void noticesAndTheirAnswers() {
        Bind(server_->Connection());
        ArmDelay("630");
        bound_->time.Advance(30'000);
        QTRY_COMPARE(Notifies().size(), 1);
        const QVariantList first = Notifies().at(0);
        QCOMPARE(first.size(), 8);
        QCOMPARE(first.at(0).toString(), QStringLiteral("Vesperon")); // app_name
        QCOMPARE(first.at(1).toUInt(), 0u);                           // replaces_id
        QCOMPARE(first.at(3).toString(), QStringLiteral("Vesperon")); // summary
        QCOMPARE(first.at(4).toString(),
                 QStringLiteral("The computer will shut down at 23:08 (in 10 minutes). Save your work."));
        QCOMPARE(first.at(5).toStringList(), kBothAnswers);
        QVariantMap hints = HintsOf(first);
        QCOMPARE(hints.value(QStringLiteral("urgency")).value<uchar>(), uchar{1});
        QCOMPARE(hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.vesperon.Vesperon"));
        // The program's icon as pixels: (iiibiiay).
        const auto image = hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
        int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
        bool alpha = false;
        QByteArray pixels;
        image.beginStructure();
        image >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
        image.endStructure();
        QCOMPARE(QSize(width, height), QSize(48, 48));
        QCOMPARE(std::tuple(stride, alpha, bits, channels), std::tuple(48 * 4, true, 8, 4));
        QCOMPARE(pixels.size(), stride * height);
        QCOMPARE(first.at(7).toInt(), -1); // the server's own timeout

        // The last minute's notice replaces it.
        bound_->time.Advance(540'000);
        QTRY_COMPARE(Notifies().size(), 2);
        const QVariantList last = Notifies().at(1);
        const uint id = last.at(1).toUInt();
        QVERIFY(id != 0);
        QCOMPARE(last.at(4).toString(),
                 QStringLiteral("The computer will shut down at 23:08 (in 1 minute). Save your work."));
        QCOMPARE(last.at(5).toStringList(), kBothAnswers);
        QCOMPARE(HintsOf(last).value(QStringLiteral("urgency")).value<uchar>(), uchar{2});
        QCOMPARE(last.at(7).toInt(), 0); // it stays until answered
        QVERIFY(Closes().isEmpty());

        // Another notification's answer, or a key that is no answer, does nothing.
        server_->Emit(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {id + 7, QStringLiteral("CancelButton")});
        server_->Emit(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {id, QStringLiteral("Button2")});
        // Postpone: 10 minutes more, and the notice is taken back.
        server_->Emit(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {id, QStringLiteral("PostponeButton")});
        QTRY_COMPARE(Shown("Label23"), QStringLiteral("0:11:0"));
        QCOMPARE(bound_->closes, 0);
        QTRY_COMPARE(Closes().size(), 1);
        QCOMPARE(Closes().at(0).at(0).toUInt(), id);

        // Ten minutes before the new moment, a new notice; Cancel disarms.
        bound_->time.Advance(60'000);
        QTRY_COMPARE(Notifies().size(), 3);
        const QVariantList again = Notifies().at(2);
        QCOMPARE(again.at(1).toUInt(), 0u); // the one before was closed
        QCOMPARE(again.at(4).toString(),
                 QStringLiteral("The computer will shut down at 23:18 (in 10 minutes). Save your work."));
        const uint next = id + 1; // the mock numbers its notifications in turn
        server_->Emit(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {next, QStringLiteral("CancelButton")});
        QTRY_COMPARE(Shown("Label20"), QStringLiteral("Not Active"));
        QCOMPARE(Shown("Label23"), QStringLiteral("Not Selected"));
        QTRY_COMPARE(Closes().size(), 2);
        QCOMPARE(Closes().at(1).at(0).toUInt(), next);
        bound_->time.Advance(20 * 60'000);
        QVERIFY(bound_->power.requests.empty());
        QCOMPARE(bound_->closes, 0);
        QVERIFY(tray_.shown.empty());
    }

    // A notice given while the one before is on its way follows it, in its
    // place; one withdrawn before the server named it is closed once named.
    void noticesInQuickSuccession() {
        Bind(server_->Connection());
        notices_->ShowNotice({"first", false});
        QTRY_COMPARE(Notifies().size(), 1);
        QTest::qWait(500); // the server's id has come back
        notices_->ShowNotice({"second", true});
        notices_->ShowNotice({"third", true});
        notices_->WithdrawNotice();
        QTRY_COMPARE(Closes().size(), 1);
        QTest::qWait(200);
        const QList<QVariantList> sent = Notifies();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).at(1).toUInt(), 0u);
        const uint first = sent.at(1).at(1).toUInt(); // the id the server gave the first
        QVERIFY(first != 0);
        QCOMPARE(sent.at(1).at(4).toString(), QStringLiteral("second"));
        QCOMPARE(Closes().at(0).at(0).toUInt(), first);
    }

    // A server that shows no actions is offered none.
    void noActionsWhereTheServerShowsNone() {
        server_->CallMock(QStringLiteral("AddMethod"), {kInterface, QStringLiteral("GetCapabilities"), QString(),
                                                        QStringLiteral("as"), QStringLiteral("ret = ['body']")});
        Bind(server_->Connection());
        notices_->ShowNotice({"no actions here", true});
        QTRY_COMPARE(Notifies().size(), 1);
        QCOMPARE(Notifies().at(0).at(5).toStringList(), QStringList());
        server_->CallMock(QStringLiteral("AddMethod"),
                          {kInterface, QStringLiteral("GetCapabilities"), QString(), QStringLiteral("as"),
                           QStringLiteral("ret = ['body', 'actions']")});
    }
};

QTEST_MAIN(DesktopNoticesTests)
#include "DesktopNoticesTests.moc"
