// The running program's end of the command line, on a session bus of the
// test's own (dbus-run-session): the name claimed once, what another
// program may send and what of it reaches the window, the answers in the
// window's words, an open message box, a burst, and the program's end.
#include "BoundWindow.h"
#include "CommandBus.h"
#include "CommandService.h"
#include "WindowState.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTest>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

using namespace vesperon;
using vesperon::testing::At;
using vesperon::testing::BoundWindow;
using vesperon::testing::kSomeDay;
using vesperon::testing::WhatTheWindowShows;

namespace {

// The explicit size lets the string_view be converted without a terminating null.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The interface name as a QString; it is the default interface for CallOf and the first column of
// most malformed rows.
const QString kInterface = Q(qt::bus::kInterface);

// Every call goes to the service's bus name and object path; only the interface and the member
// vary, so a call with a wrong interface still reaches the object.
QDBusMessage CallOf(const QString& member, const QVariantList& arguments = {}, const QString& interface = kInterface) {
    QDBusMessage call = QDBusMessage::createMethodCall(Q(qt::bus::kName), Q(qt::bus::kPath), interface, member);
    call.setArguments(arguments);
    return call;
}

// Action and trigger are Latin-1 literals. The moment is a QString so that rows can build long or
// computed moments.
QVariantList ArmArguments(const char* action, const char* trigger, const QString& moment) {
    return {QString::fromLatin1(action), QString::fromLatin1(trigger), moment};
}

} // namespace

// The tests drive a real CommandService over a private session bus. init starts each test with a
// fresh window whose boxes are recorded and a service that owns the name and serves that window.
// cleanup removes the service before the window.
class CommandServiceTests : public QObject {
    Q_OBJECT

private:
    // 12:00:00 on some day, in virtual time.
    std::unique_ptr<BoundWindow> bound_;
    // This member is reset before bound_ in Start and cleanup, and it is declared after it, so the
    // plain destruction order also removes the service before the window it serves.
    std::unique_ptr<qt::CommandService> service_;
    // Another program on the same bus.
    QDBusConnection caller_{QString()};

    // This requires bound_ to be set, which init ensures before every test.
    TForm2& Form() { return *bound_->form; }

    // The 10 s timeout makes the bus library answer with an error if the service never replies.
    QDBusPendingCall Send(const QDBusMessage& call) { return caller_.asyncCall(call, 10'000); }
    // This runs the event loop for up to 10 s, so the service, which lives on this same thread,
    // can answer. On a timeout it returns a default QDBusMessage of InvalidMessage type, which any
    // type check then fails.
    static QDBusMessage Wait(QDBusPendingCall pending) {
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 10'000)) return {};
        return pending.reply();
    }
    // Ask combines Send and Wait: one request and its answer, with the event loop running
    // meanwhile.
    QDBusMessage Ask(const QDBusMessage& call) { return Wait(Send(call)); }

    // A null text skips the message check. A failing QCOMPARE returns only from this helper; the
    // calling test goes on, but it is already marked failed.
    void ExpectError(const QDBusMessage& reply, std::string_view name, const QString& text = {}) {
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), Q(name));
        if (!text.isNull()) QCOMPARE(reply.errorMessage(), text);
    }

    // These lists hold what recorded boxes would have shown, so the check has meaning only while
    // the boxes are recorded rather than real.
    void ExpectNothingShown() {
        QVERIFY(bound_->dialogs.messages.empty());
        QVERIFY(bound_->dialogs.errors.empty());
    }

    // The old service goes first, then its window. The new window's virtual clock starts at
    // 12:00:00 on kSomeDay, and the new service must own the name before Serve hands it the
    // window.
    void Start(BoundWindow::Boxes boxes) {
        service_.reset();
        bound_.reset();
        bound_ = std::make_unique<BoundWindow>(At(kSomeDay, 12, 0, 0), boxes);
        service_ = std::make_unique<qt::CommandService>(QDBusConnection::sessionBus());
        QCOMPARE(service_->ClaimName(), qt::CommandService::Claim::Owned);
        service_->Serve(Form());
    }

private Q_SLOTS:
    // The test needs its own bus from dbus-run-session. caller_ is a separate named connection, so
    // requests come from another program's point of view rather than from the service's own
    // connection.
    void initTestCase() {
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY2(!address.isEmpty(), "run under dbus-run-session");
        caller_ = QDBusConnection::connectToBus(address, QStringLiteral("caller"));
        QVERIFY(caller_.isConnected());
    }
    // Recorded boxes let ExpectNothingShown see any box that would have opened.
    void init() { Start(BoundWindow::Boxes::Recorded); }
    void cleanup() {
        service_.reset();
        bound_.reset();
    }
    // This drops the named caller connection opened in initTestCase.
    void cleanupTestCase() { QDBusConnection::disconnectFromBus(QStringLiteral("caller")); }

    // Whatever a command line says, Arm's strings read back to it.
    void armStringsReadBack_data() {
        // words are the typed arguments; strings are the three strings that Arm is expected to
        // carry on the bus.
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("strings"); // action, trigger, moment
        // Unit durations are written as h:m:s without carrying: 90s stays 0:0:90.
        QTest::newRow("units") << QStringList{"--in", "90s"} << QStringList{"shutdown", "in", "0:0:90"};
        QTest::newRow("restart") << QStringList{"--restart", "--in", "1h30m"} << QStringList{"restart", "in", "1:30:0"};
        QTest::newRow("largest fields") << QStringList{"--in", "2147483647:2147483647:0"}
                                        << QStringList{"shutdown", "in", "2147483647:2147483647:0"};
        // A lone time is zero-padded, and seconds are added to it: 7:05 becomes 07:05:00.
        QTest::newRow("time") << QStringList{"--at", "7:05"} << QStringList{"shutdown", "at", "07:05:00"};
        // The two command-line words of a date and time become one moment string joined by a
        // single space.
        QTest::newRow("date and time") << QStringList{"--restart", "--at", "2026-12-24", "23:00"}
                                       << QStringList{"restart", "at", "2026-12-24 23:00:00"};
        QTest::newRow("first year") << QStringList{"--at", "0001-01-01", "00:00:01"}
                                    << QStringList{"shutdown", "at", "0001-01-01 00:00:01"};
    }
    // The test parses the words, converts the Arm into bus strings, checks those strings, reads
    // them back with ReadArm and requires an equal Arm. A bad_variant_access from either std::get
    // fails the row.
    void armStringsReadBack() {
        QFETCH(QStringList, words);
        QFETCH(QStringList, strings);
        std::vector<std::string> texts;
        for (const QString& word : words) texts.push_back(word.toStdString());
        // The views point into texts, which stays unchanged while the parse uses them.
        const std::vector<std::string_view> arguments(texts.begin(), texts.end());
        const cli::Arm arm = std::get<cli::Arm>(std::get<cli::Command>(cli::ParseCommandLine(arguments)));
        const qt::bus::ArmStrings sent = qt::bus::StringsOf(arm);
        // Parentheses keep the braced list intact as one QCOMPARE argument.
        QCOMPARE((QStringList{Q(sent.action), Q(sent.trigger), Q(sent.moment)}), strings);
        const auto read = qt::bus::ReadArm(sent.action, sent.trigger, sent.moment);
        QVERIFY(std::holds_alternative<cli::Arm>(read));
        QVERIFY(std::get<cli::Arm>(read) == arm);
    }

    // A second connection finds the name taken, and a receiver on an unconnected QDBusConnection
    // reports NoBus. The first owner, made by init, still answers Status.
    void theNameIsClaimedOnce() {
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        {
            // The scope ends this service before its named connection is dropped.
            qt::CommandService second(QDBusConnection::connectToBus(address, QStringLiteral("second")));
            QCOMPARE(second.ClaimName(), qt::CommandService::Claim::HeldByAnother);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
        // An empty connection name gives a QDBusConnection that is not connected.
        qt::CommandService alone{QDBusConnection(QString())};
        QCOMPARE(alone.ClaimName(), qt::CommandService::Claim::NoBus);
        // The loser took nothing from the owner.
        QCOMPARE(Ask(CallOf(QStringLiteral("Status"))).type(), QDBusMessage::ReplyMessage);
    }

    // The name is claimed before the window is made; what comes meanwhile
    // waits for the window.
    void requestsWaitForTheWindow() {
        // This replaces init's service. The new object is built before the old one is destroyed,
        // and ClaimName runs only after the assignment.
        service_ = std::make_unique<qt::CommandService>(QDBusConnection::sessionBus());
        QCOMPARE(service_->ClaimName(), qt::CommandService::Claim::Owned);
        QDBusPendingCall arm = Send(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "in", QStringLiteral("0:10:0"))));
        // After 300 ms of event-loop time the call is still pending: it is held, not refused.
        QTest::qWait(300);
        QVERIFY(!arm.isFinished());
        // The held Arm is carried out once Serve gives the service its window.
        service_->Serve(Form());
        QCOMPARE(Wait(arm).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(Form().Label20.Caption(), std::string("Countdown Active"));
    }

    // This asks the standard Introspectable interface for the object's XML. The fragments must
    // match exactly, including attribute order and quoting.
    void theInterfaceIsIntrospectable() {
        const QDBusMessage reply =
            Ask(CallOf(QStringLiteral("Introspect"), {}, QStringLiteral("org.freedesktop.DBus.Introspectable")));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const QString xml = reply.arguments().value(0).toString();
        for (const char* part : {"<interface name=\"org.vesperon.Vesperon1\">", "<method name=\"Arm\">",
                                 "<arg name=\"moment\" type=\"s\" direction=\"in\"/>", "<method name=\"Cancel\">",
                                 "<arg name=\"armed\" type=\"b\" direction=\"out\"/>", "<method name=\"Show\"/>"}) {
            QVERIFY2(xml.contains(QString::fromLatin1(part)), part);
        }
    }

    // Outside input: refused with a D-Bus error, and nothing changes (an
    // armed action stays armed as it was, no box opens).
    void malformedRequestsChangeNothing_data() {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text"); // empty: any
        // Every row expects this error name except the unknown method and the other interface.
        const QString invalid = Q(qt::bus::kInvalidArgs);
        const QString tooLong = QStringLiteral("The request is too long");
        const QString shape = QStringLiteral(
            "The moment must be a DURATION for \"in\", or TIME or DATE TIME (one space between) for \"at\"");
        // Wrong argument counts and types are refused before parsing, so no particular text is
        // expected.
        QTest::newRow("Arm with a number") << kInterface << "Arm" << QVariantList{5} << invalid << QString();
        QTest::newRow("Arm with two strings") << kInterface << "Arm" << QVariantList{"shutdown", "in"} << invalid
                                              << QString();
        QTest::newRow("Arm with four strings") << kInterface << "Arm" << QVariantList{"shutdown", "in", "0:0:30", "x"}
                                               << invalid << QString();
        QTest::newRow("Arm with a number for the moment")
            << kInterface << "Arm" << QVariantList{"shutdown", "in", 30} << invalid << QString();
        QTest::newRow("Arm with a list") << kInterface << "Arm"
                                         << QVariantList{QStringList{"shutdown", "in", "0:0:30"}} << invalid << QString();
        // Only the plain words shutdown and restart are actions; the option form --restart is
        // refused.
        QTest::newRow("an unknown action") << kInterface << "Arm" << ArmArguments("poweroff", "in", "0:0:30") << invalid
                                           << "The action must be \"shutdown\" or \"restart\"";
        QTest::newRow("an action as an option") << kInterface << "Arm" << ArmArguments("--restart", "in", "0:0:30")
                                                << invalid << "The action must be \"shutdown\" or \"restart\"";
        QTest::newRow("an unknown trigger") << kInterface << "Arm" << ArmArguments("shutdown", "after", "0:0:30")
                                            << invalid << "The trigger must be \"in\" or \"at\"";
        QTest::newRow("an oversized moment") << kInterface << "Arm"
                                             << ArmArguments("shutdown", "in", QString(1'000'000, QLatin1Char('1')))
                                             << invalid << tooLong;
        // Sixty zeros plus "0:1:0" make 65 characters, one more than the 64 of kLongestArmString,
        // which the test of carried-out requests builds from 59 zeros.
        QTest::newRow("a moment a character too long")
            << kInterface << "Arm" << ArmArguments("shutdown", "in", QString(60, QLatin1Char('0')) + "0:1:0")
            << invalid << tooLong;
        // The 65-character action is refused as too long rather than as unknown, so length is
        // checked before the words are.
        QTest::newRow("an oversized action") << kInterface << "Arm"
                                             << QVariantList{QString(65, QLatin1Char('s')), "in", "0:0:30"} << invalid
                                             << tooLong;
        QTest::newRow("a moment the grammar refuses")
            << kInterface << "Arm" << ArmArguments("shutdown", "in", "5x") << invalid
            << "'5x' is not a duration: '5' is followed by 'x', not by a unit (h, m or s)";
        QTest::newRow("a control character") << kInterface << "Arm" << ArmArguments("shutdown", "in", "1\n0s")
                                              << invalid << QString();
        // The moment is read as command-line words, so --restart inside it is taken as a second
        // action.
        QTest::newRow("a second action in the moment") << kInterface << "Arm"
                                                       << ArmArguments("shutdown", "at", "23:00 --restart") << invalid
                                                       << "choose one action: --shutdown or --restart";
        QTest::newRow("a command in the moment")
            << kInterface << "Arm" << ArmArguments("shutdown", "in", "--cancel") << invalid << QString();
        QTest::newRow("a date alone") << kInterface << "Arm" << ArmArguments("shutdown", "at", "2026-12-24") << invalid
                                      << QString();
        // Three words, a doubled space and an empty moment all fail the one-or-two-words shape.
        QTest::newRow("three words") << kInterface << "Arm" << ArmArguments("shutdown", "at", "2026-12-24 23:00 00")
                                     << invalid << shape;
        QTest::newRow("two spaces") << kInterface << "Arm" << ArmArguments("shutdown", "at", "2026-12-24  23:00")
                                    << invalid << shape;
        QTest::newRow("an empty moment") << kInterface << "Arm" << ArmArguments("shutdown", "in", "") << invalid
                                         << shape;
        QTest::newRow("Status with an argument") << kInterface << "Status" << QVariantList{"x"} << invalid
                                                 << "Status takes no arguments but a deadline";
        QTest::newRow("Cancel with an argument") << kInterface << "Cancel" << QVariantList{true} << invalid
                                                 << "Cancel takes no arguments but a deadline";
        QTest::newRow("Show with an argument") << kInterface << "Show" << QVariantList{0} << invalid << QString();
        // -5 is a signed int, not the unsigned deadline type, so it counts as an argument.
        QTest::newRow("a deadline of another type") << kInterface << "Status" << QVariantList{-5} << invalid
                                                    << "Status takes no arguments but a deadline";
        // A deadline is taken only last; placed after the action it is refused.
        QTest::newRow("a deadline before the moment")
            << kInterface << "Arm"
            << QVariantList{QStringLiteral("shutdown"), qulonglong{1}, QStringLiteral("in"), QStringLiteral("0:0:30")}
            << invalid << QString();
        QTest::newRow("an unknown method") << kInterface << "PowerOff" << QVariantList{} << Q(qt::bus::kUnknownMethod)
                                           << QString();
        // Another interface name on this path gets the standard UnknownInterface error.
        QTest::newRow("another interface") << "org.vesperon.Vesperon2"
                                           << "Arm" << ArmArguments("shutdown", "in", "0:0:30")
                                           << "org.freedesktop.DBus.Error.UnknownInterface" << QString();
    }
    // The test arms a restart for ten minutes, moves 3 s on and snapshots the window, then sends
    // the row's request. It expects the error, an unchanged window and no box, and after ten more
    // minutes exactly one power request: the original restart.
    void malformedRequestsChangeNothing() {
        QFETCH(QString, interface);
        QFETCH(QString, member);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, error);
        QFETCH(QString, text);
        QCOMPARE(Ask(CallOf(QStringLiteral("Arm"), ArmArguments("restart", "in", QStringLiteral("0:10:0")))).type(),
                 QDBusMessage::ReplyMessage);
        bound_->time.Advance(3'000);
        const auto before = WhatTheWindowShows(Form());

        const QDBusMessage reply = Ask(CallOf(member, arguments, interface));
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), error);
        if (!text.isEmpty()) QCOMPARE(reply.errorMessage(), text);
        QCOMPARE(WhatTheWindowShows(Form()), before);
        ExpectNothingShown();
        // 3 s plus 600 000 ms carries the clock past the ten-minute arming by 3 s.
        bound_->time.Advance(10 * 60'000);
        QCOMPARE(bound_->power.requests.size(), 1u);
    }

    // Each request as the window carries it out, in turn: the answer is
    // the window's own, word for word.
    void requestsAreCarriedOutByTheWindow() {
        // The clock starts at 12:00:00, so a 30-second restart falls at 12:00:30. The answer is
        // one string in the window's own words.
        const QDBusMessage armed = Ask(CallOf(QStringLiteral("Arm"), ArmArguments("restart", "in", QStringLiteral("0:0:30"))));
        QCOMPARE(armed.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(armed.signature(), QStringLiteral("s"));
        QCOMPARE(armed.arguments().at(0).toString(), QStringLiteral("Restart at 2008-01-13 12:00:30 (in 0:0:30)"));
        // The window shows the restart choice and the delay split over its three edits as
        // hours/minutes/seconds.
        QVERIFY(Form().RadioButton2.Checked());
        QCOMPARE(Form().Edit1.Text() + "/" + Form().Edit2.Text() + "/" + Form().Edit3.Text(), std::string("0/0/30"));
        QCOMPARE(Form().Label20.Caption(), std::string("Countdown Active"));

        const QDBusMessage status = Ask(CallOf(QStringLiteral("Status")));
        // Status answers a bool and a string: whether something is armed, and the same text that
        // Arm returned.
        QCOMPARE(status.signature(), QStringLiteral("bs"));
        QCOMPARE(status.arguments(), (QVariantList{true, armed.arguments().at(0)}));

        const auto before = WhatTheWindowShows(Form());
        // 1193:2:48 passes the grammar but is one second past the limit the message names, so the
        // window refuses it with kRefused rather than kInvalidArgs, and nothing changes.
        ExpectError(Ask(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "in", QStringLiteral("1193:2:48")))),
                    qt::bus::kRefused,
                    QStringLiteral("The delay must not be longer than 1193 hours, 2 minutes and 47 seconds."));
        QCOMPARE(WhatTheWindowShows(Form()), before);

        // The first Cancel ends the countdown; the second finds nothing armed and says so.
        QCOMPARE(Ask(CallOf(QStringLiteral("Cancel"))).arguments(), (QVariantList{QStringLiteral("Cancelled: Not Active")}));
        QCOMPARE(Ask(CallOf(QStringLiteral("Status"))).arguments(), (QVariantList{false, QStringLiteral("Not Active")}));
        QCOMPARE(Ask(CallOf(QStringLiteral("Cancel"))).arguments(),
                 (QVariantList{QStringLiteral("Nothing to cancel: Not Active")}));

        // From 12:00:00, at 12:30 is half an hour away, so the answer ends in (in 0:30:0) and the
        // label reads Time Active.
        const QDBusMessage atTime = Ask(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "at", QStringLiteral("12:30"))));
        QCOMPARE(atTime.type(), QDBusMessage::ReplyMessage);
        QVERIFY(atTime.arguments().at(0).toString().endsWith(QStringLiteral(" 12:30:00 (in 0:30:0)")));
        QCOMPARE(Form().Label20.Caption(), std::string("Time Active"));

        // A moment of the longest length taken is carried out.
        const QString longest = QString(59, QLatin1Char('0')) + "0:1:0";
        // 59 zeros and "0:1:0" make 64 characters, the longest length accepted. The leading zeros
        // count toward the length but not toward the value, so the edits read 0/1/0.
        QCOMPARE(longest.size(), static_cast<qsizetype>(qt::bus::kLongestArmString));
        QCOMPARE(Ask(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "in", longest))).type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(Form().Edit1.Text() + "/" + Form().Edit2.Text() + "/" + Form().Edit3.Text(), std::string("0/1/0"));

        bound_->window.Hide();
        // Show makes the hidden window visible and answers with no arguments.
        const QDBusMessage shown = Ask(CallOf(QStringLiteral("Show")));
        QCOMPARE(shown.type(), QDBusMessage::ReplyMessage);
        QVERIFY(shown.arguments().isEmpty());
        QVERIFY(bound_->window.isVisible());
        ExpectNothingShown();

        // Once the window has closed, nothing more is carried out.
        Form().Close();
        // After the window has closed, the service answers with kEnding instead of reaching the
        // form.
        ExpectError(Ask(CallOf(QStringLiteral("Status"))), qt::bus::kEnding);
    }

    // A request carries the time by which its caller must have its answer:
    // one that a held-up program (a debugger, a stopped job, swapping)
    // comes to only later is refused and never carried out, so the caller's
    // "could not be reached" stays true; one in time is carried out.
    void aRequestPastItsDeadlineIsNeverCarriedOut_data() {
        // Each row sends one request with a deadline, optionally keeps this thread from running
        // the event loop, and names the status label expected afterwards.
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<int>("heldUpMs");  // the program does nothing this long
        QTest::addColumn<int>("deadlineMs"); // from the request's sending
        QTest::addColumn<QString>("status"); // afterwards
        const QVariantList arming = ArmArguments("shutdown", "in", QStringLiteral("0:25:0"));
        QTest::newRow("an arming in time") << "Arm" << arming << 0 << 1'000 << "Countdown Active";
        // Held up 400 ms against a 200 ms deadline, the arming comes too late and is refused, so
        // the label stays Not Active.
        QTest::newRow("an arming late") << "Arm" << arming << 400 << 200 << "Not Active";
        QTest::newRow("a cancel in time") << "Cancel" << QVariantList{} << 0 << 1'000 << "Not Active";
        // A cancel that comes too late leaves the ten-minute restart armed.
        QTest::newRow("a cancel late") << "Cancel" << QVariantList{} << 400 << 200 << "Countdown Active";
        // A deadline of -1 ms has already passed when the request is sent, even with no hold-up.
        QTest::newRow("a deadline already passed") << "Cancel" << QVariantList{} << 0 << -1 << "Countdown Active";
    }
    // For every row except arming, a ten-minute restart is armed first. The deadline is appended
    // as the last argument, and the thread sleeps so the request is read late. Late rows must get
    // kLate with the window unchanged; rows in time get a plain reply.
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
        // Deadlines are microseconds on the MonotonicMicroseconds clock. The 1'000LL factor keeps
        // the product 64-bit, so -1 ms gives the current time minus 1000 µs.
        const auto deadline = static_cast<qint64>(qt::bus::MonotonicMicroseconds()) + deadlineMs * 1'000LL;
        QVariantList withDeadline = arguments;
        // The deadline travels as qulonglong, the unsigned type the service takes as a deadline.
        withDeadline.push_back(QVariant::fromValue(static_cast<qulonglong>(deadline)));
        QDBusPendingCall call = Send(CallOf(member, withDeadline));
        // The service runs on this same thread, so while it sleeps the request sits unread and its
        // deadline passes.
        QThread::msleep(static_cast<unsigned long>(heldUpMs)); // the event loop is held up with it
        const QDBusMessage reply = Wait(call);
        QCOMPARE(Q(Form().Label20.Caption()), status);
        // A row is late if it was held up or if its deadline was already negative when sent.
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
        // A 50-second arming shows CountdownWindow, so the Cancel below must hide it.
        QCOMPARE(Ask(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "in", QStringLiteral("0:0:50")))).type(),
                 QDBusMessage::ReplyMessage);
        QVERIFY(Form().CountdownWindow.Visible());
        // The name treats the count as milliseconds. It is both the caller's timeout and the base
        // of the observer's delay.
        constexpr int kLimitMs = static_cast<int>(qt::bus::kAnswerLimit.count());
        bool hidden = false;
        // Any change to the countdown window sleeps for the whole limit plus 500 ms, so window
        // work alone outlasts the caller's patience; hidden records that the change did run.
        Form().CountdownWindow.SetChangedObserver([&] {
            QThread::msleep(kLimitMs + 500);
            hidden = true;
        });
        // tookMs is written on the caller thread and polled from this one, hence atomic. The value
        // -1 means "not answered yet".
        std::atomic<qint64> tookMs{-1};
        // reply is written on the caller thread and read here only after join.
        QDBusMessage reply;
        // 1 700 000 µs gives the Cancel a deadline 1.7 s ahead.
        const auto deadline = static_cast<qulonglong>(qt::bus::MonotonicMicroseconds() + 1'700'000U);
        // A caller of its own, on a thread of its own: the program's event
        // loop is busy with the window meanwhile.
        std::thread caller([&] {
            // The connection is opened on the caller thread under a name of its own, so its
            // blocking call does not depend on this thread's event loop.
            QDBusConnection other =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("slow-window"));
            QElapsedTimer clock;
            clock.start();
            // The call blocks for at most kLimitMs and carries only the deadline, which Cancel
            // accepts.
            reply = other.call(CallOf(QStringLiteral("Cancel"), {QVariant::fromValue(deadline)}), QDBus::Block, kLimitMs);
            tookMs = clock.elapsed();
        });
        // Waiting here runs this thread's event loop, where the service answers and then runs the
        // slow window change.
        const bool answered = QTest::qWaitFor([&] { return tookMs >= 0; }, 10'000);
        // join must come before reply is read and before the connection is dropped.
        caller.join();
        QDBusConnection::disconnectFromBus(QStringLiteral("slow-window"));
        QVERIFY(answered);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(reply.arguments(), (QVariantList{QStringLiteral("Cancelled: Not Active")}));
        // An answer in under half the limit, while the change sleeps longer than the full limit,
        // shows that the reply went out before the window work.
        QVERIFY2(tookMs < kLimitMs / 2, qPrintable(QStringLiteral("answered in %1 ms").arg(tookMs.load())));
        // The window work still happened, only after the answer.
        QVERIFY(hidden);
        QCOMPARE(Form().Label20.Caption(), std::string("Not Active"));
    }

    // While a message box is open an arming waits for it, for a second at
    // most; what comes before it is answered at once.
    void anOpenBoxHoldsBackAnArming_data() {
        QTest::addColumn<int>("openMs");
        QTest::addColumn<bool>("armed");
        QTest::newRow("closed within the wait") << 300 << true;
        // kBoxWaitMs + 400 keeps the box open past the longest time an arming waits for it.
        QTest::newRow("open past the wait") << qt::CommandService::kBoxWaitMs + 400 << false;
    }
    // With real boxes, ShowMessage runs its own modal loop and returns only when the timer closes
    // the box. Requests are served inside that loop, and the timer records what had been answered
    // by then.
    void anOpenBoxHoldsBackAnArming() {
        QFETCH(int, openMs);
        QFETCH(bool, armed);
        Start(BoundWindow::Boxes::Real);
        QDBusPendingCall status = Send(CallOf(QStringLiteral("Status")));
        QDBusPendingCall arm = Send(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "in", QStringLiteral("0:10:0"))));
        bool statusWhileOpen = false;
        // armWhileOpen starts true and statusWhileOpen false, so a timer that never fired fails
        // both kinds of row.
        bool armWhileOpen = true;
        std::vector<std::string> whileOpen;
        QTimer::singleShot(openMs, [&] {
            statusWhileOpen = status.isFinished();
            armWhileOpen = arm.isFinished();
            whileOpen = WhatTheWindowShows(Form());
            // The active modal widget here is the box that ShowMessage opened; it is closed right
            // after the snapshot.
            QApplication::activeModalWidget()->close();
        });
        const auto before = WhatTheWindowShows(Form());
        bound_->realMessages.ShowMessage("Only AlphaNumerical input!");
        // Status does not wait for the box.
        QVERIFY(statusWhileOpen);
        QCOMPARE(whileOpen, before);
        const QDBusMessage reply = Wait(arm);
        if (armed) {
            QVERIFY(!armWhileOpen);
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
            QCOMPARE(Form().Label20.Caption(), std::string("Countdown Active"));
        } else {
            // Past the wait, the arming is refused while the box is still open, and the window
            // stays as it was.
            QVERIFY(armWhileOpen);
            ExpectError(reply, qt::bus::kRefused, QStringLiteral("The window's message box is open: close it, then try again"));
            QCOMPARE(WhatTheWindowShows(Form()), before);
        }
    }

    // A burst is answered in full, taken one request a turn of the event
    // loop (its own events go on between), and what does not fit in the
    // line is refused at once.
    void aBurstIsTakenInTurns() {
        // Odd requests arm shutdown in i seconds, and even ones ask Status, so 200 requests hold
        // 100 armings.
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
        // With an interval of 0 the timer fires once per event-loop turn, so turns counts those
        // turns while the replies are awaited.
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
                // An odd index means an Arm, so lastArmed ends as the highest arming that was
                // carried out.
                if (i % 2 != 0) lastArmed = i;
            } else {
                ExpectError(reply, qt::bus::kBusy, QStringLiteral("Too many requests are waiting: try again"));
                ++busy;
            }
        }
        heartbeat.stop();
        QCOMPARE(carried + busy, kBurst);
        // At least kMostWaiting requests fit in the line and are answered.
        QVERIFY(carried >= static_cast<int>(qt::CommandService::kMostWaiting));
        QVERIFY2(busy > 0, "more than may wait came at once, and none was refused");
        // Each carried request needs its own turn of the loop; the first may come before the
        // heartbeat's first tick, hence carried - 1.
        QVERIFY2(turns >= carried - 1, qPrintable(QStringLiteral("%1 turns for %2 requests").arg(turns).arg(carried)));
        // Armings are applied in order, so the last one carried out sets the seconds: if arming 63
        // is the last answered, Edit3 reads 63.
        QCOMPARE(Form().Edit3.Text(), std::to_string(lastArmed));
    }

    // The program's end answers what still waits.
    void theEndAnswersWhatWaits() {
        // The arming waits behind a real box. After 300 ms the timer destroys the service and then
        // closes the box.
        Start(BoundWindow::Boxes::Real);
        QDBusPendingCall arm = Send(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "in", QStringLiteral("0:10:0"))));
        QTimer::singleShot(300, [&] {
            service_.reset();
            QApplication::activeModalWidget()->close();
        });
        bound_->realMessages.ShowMessage("Only AlphaNumerical input!");
        // Destroying the service answers the waiting arming with kEnding instead of leaving it
        // unanswered.
        ExpectError(Wait(arm), qt::bus::kEnding, QStringLiteral("The program is ending"));
        // The arming was never carried out, so the countdown timer stays off.
        QVERIFY(!Form().Timer1.Enabled());
    }
};

// QTEST_MAIN creates the application and runs the slots. The .moc include is needed because this
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(CommandServiceTests)
#include "CommandServiceTests.moc"
