// What another program may send the running program's end of the command
// line: the name claimed once, the interface it shows, and requests that
// cannot be read or are refused, which change nothing.
#include "CommandReceiverFixture.h"

#include <QDBusMessage>
#include <QTest>

#include <string>
#include <vector>

// Test slots run against CommandReceiverFixture, which supplies receiver_, bound_ and the call
// helpers used unqualified below. QTEST_MAIN runs the slots in declared order, and each
// data-driven slot runs once per row of its _data function.
class CommandReceiverRequestsTests : public CommandReceiverFixture {
    Q_OBJECT

private Q_SLOTS:
    // Whatever a command line says, Arm's strings read back to it.
    void armStringsReadBack_data() {
        // words are the arguments as a user types them after the program name; strings are the
        // three bus strings that Arm is expected to send for them.
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("strings"); // action, trigger, moment
        // A duration with a unit is written as hours:minutes:seconds with no carrying, so 90
        // seconds stays 0:0:90 rather than becoming 0:1:30. With no action option, the action
        // defaults to shutdown.
        QTest::newRow("units") << QStringList{"--in", "90s"} << QStringList{"shutdown", "in", "0:0:90"};
        // 1h30m gives 1 hour, 30 minutes and 0 seconds, and --restart replaces the default action.
        QTest::newRow("restart") << QStringList{"--restart", "--in", "1h30m"} << QStringList{"restart", "in", "1:30:0"};
        // The row name calls these the largest fields; they must pass through StringsOf and
        // ReadArm digit for digit, with nothing carried into the next field.
        QTest::newRow("largest fields") << QStringList{"--in", "2147483647:2147483647:0"}
                                        << QStringList{"shutdown", "in", "2147483647:2147483647:0"};
        // A time alone has each field padded to two digits and gets seconds added, so 7:05 is sent
        // as 07:05:00.
        QTest::newRow("time") << QStringList{"--at", "7:05"} << QStringList{"shutdown", "at", "07:05:00"};
        // Date and time arrive as two command-line words but leave as one moment string, joined by
        // a single space.
        QTest::newRow("date and time") << QStringList{"--restart", "--at", "2026-12-24", "23:00"}
                                       << QStringList{"restart", "at", "2026-12-24 23:00:00"};
        // The year keeps its four digits, so year 1 is sent as 0001.
        QTest::newRow("first year") << QStringList{"--at", "0001-01-01", "00:00:01"}
                                    << QStringList{"shutdown", "at", "0001-01-01 00:00:01"};
    }
    // The words are parsed as a real command line, the resulting Arm is turned into bus strings,
    // those strings are compared with the row, and ReadArm reads them back; the round trip must
    // give an Arm equal to the first.
    void armStringsReadBack() {
        QFETCH(QStringList, words);
        QFETCH(QStringList, strings);
        std::vector<std::string> texts;
        for (const QString& word : words) texts.push_back(word.toStdString());
        // Each string_view points into texts, which stays unchanged and alive until the parse is
        // done.
        const std::vector<std::string_view> arguments(texts.begin(), texts.end());
        // If the parse yields anything but an Arm command, either std::get throws
        // std::bad_variant_access, and the row fails.
        const cli::Arm arm = std::get<cli::Arm>(std::get<cli::Command>(cli::ParseCommandLine(arguments)));
        const qt::bus::ArmStrings sent = qt::bus::StringsOf(arm);
        // The extra parentheses keep the commas of the braced list from being read as separate
        // QCOMPARE macro arguments.
        QCOMPARE((QStringList{Q(sent.action), Q(sent.trigger), Q(sent.moment)}), strings);
        const auto read = qt::bus::ReadArm(sent.action, sent.trigger, sent.moment);
        QVERIFY(std::holds_alternative<cli::Arm>(read));
        QVERIFY(std::get<cli::Arm>(read) == arm);
    }

    // A second connection cannot take the name that the fixture's receiver holds. A receiver with
    // no bus reports NoBus. The owner still answers afterwards.
    void theNameIsClaimedOnce() {
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        {
            // The inner scope destroys the second receiver before its named connection is dropped.
            qt::CommandReceiver second(QDBusConnection::connectToBus(address, QStringLiteral("second")));
            QCOMPARE(second.ClaimName(), qt::CommandReceiver::Claim::HeldByAnother);
        }
        // disconnectFromBus releases the connection registered under "second", so the name can be
        // used again by a later run.
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
        // A QDBusConnection built from an empty name refers to no open connection, so the claim
        // finds no bus.
        qt::CommandReceiver alone{QDBusConnection(QString())};
        QCOMPARE(alone.ClaimName(), qt::CommandReceiver::Claim::NoBus);
        // The loser took nothing from the owner.
        QCOMPARE(Ask(CallOf(QStringLiteral("Status"))).type(), QDBusMessage::ReplyMessage);
    }

    // The name is claimed before the window is made; what comes meanwhile
    // waits for the window.
    void requestsWaitForTheWindow() {
        // make_unique builds the new receiver before the assignment destroys any old one, and
        // ClaimName is called only after that assignment.
        receiver_ = std::make_unique<qt::CommandReceiver>(QDBusConnection::sessionBus());
        QCOMPARE(receiver_->ClaimName(), qt::CommandReceiver::Claim::Owned);
        // Send returns at once with a pending call; nothing has served the request yet.
        QDBusPendingCall arm = Send(CallOf(QStringLiteral("Arm"), ArmArguments("shutdown", "in", QStringLiteral("0:10:0"))));
        // For 300 ms the event loop runs with no window handed over; a request that was still
        // unanswered after that was held, not refused.
        QTest::qWait(300);
        QVERIFY(!arm.isFinished());
        // Once Serve hands over the window, the held Arm is carried out.
        receiver_->Serve(Form());
        QCOMPARE(Wait(arm).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(Form().Label20.Caption(), std::string("Countdown Active"));
    }

    // Introspect belongs to the standard D-Bus Introspectable interface. The checks look for
    // literal fragments of the returned XML, so attribute order and quoting must match exactly as
    // written.
    void theInterfaceIsIntrospectable() {
        const QDBusMessage reply =
            Ask(CallOf(QStringLiteral("Introspect"), {}, QStringLiteral("org.freedesktop.DBus.Introspectable")));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const QString xml = reply.arguments().value(0).toString();
        for (const char* part : {"<interface name=\"org.vesperon.Vesperon1\">", "<method name=\"Arm\">",
                                 "<arg name=\"moment\" type=\"s\" direction=\"in\"/>", "<method name=\"Cancel\">",
                                 "<arg name=\"armed\" type=\"b\" direction=\"out\"/>", "<method name=\"Show\"/>",
                                 "<method name=\"Postpone\">", "<arg name=\"postponed\" type=\"b\" direction=\"out\"/>"}) {
            // QVERIFY2 prints the fragment that is missing.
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
        // invalid is the error name that every row expects except the last two.
        const QString invalid = Q(qt::bus::kInvalidArgs);
        const QString tooLong = QStringLiteral("The request is too long");
        const QString shape = QStringLiteral(
            "The moment must be a DURATION for \"in\", or TIME or DATE TIME (one space between) for \"at\"");
        // These first rows are refused on argument count or type, before any text is parsed, so no
        // particular message is required.
        QTest::newRow("Arm with a number") << kInterface << "Arm" << QVariantList{5} << invalid << QString();
        QTest::newRow("Arm with two strings") << kInterface << "Arm" << QVariantList{"shutdown", "in"} << invalid
                                              << QString();
        // The fourth argument is a string, not the unsigned deadline that alone may follow the
        // three strings.
        QTest::newRow("Arm with four strings") << kInterface << "Arm" << QVariantList{"shutdown", "in", "0:0:30", "x"}
                                               << invalid << QString();
        QTest::newRow("Arm with a number for the moment")
            << kInterface << "Arm" << QVariantList{"shutdown", "in", 30} << invalid << QString();
        QTest::newRow("Arm with a list") << kInterface << "Arm"
                                         << QVariantList{QStringList{"shutdown", "in", "0:0:30"}} << invalid << QString();
        // The action is a plain word; an option form such as --restart is not accepted as one.
        QTest::newRow("an unknown action") << kInterface << "Arm" << ArmArguments("poweroff", "in", "0:0:30") << invalid
                                           << "The action must be \"shutdown\" or \"restart\"";
        QTest::newRow("an action as an option") << kInterface << "Arm" << ArmArguments("--restart", "in", "0:0:30")
                                                << invalid << "The action must be \"shutdown\" or \"restart\"";
        QTest::newRow("an unknown trigger") << kInterface << "Arm" << ArmArguments("shutdown", "after", "0:0:30")
                                            << invalid << "The trigger must be \"in\" or \"at\"";
        // A moment of a million characters is refused on length alone, before the grammar sees it.
        QTest::newRow("an oversized moment") << kInterface << "Arm"
                                             << ArmArguments("shutdown", "in", QString(1'000'000, QLatin1Char('1')))
                                             << invalid << tooLong;
        // Sixty zeros plus "0:1:0" make 65 characters; apart from its length the value is a valid
        // one-minute duration, so only the length can refuse it.
        QTest::newRow("a moment a character too long")
            << kInterface << "Arm" << ArmArguments("shutdown", "in", QString(60, QLatin1Char('0')) + "0:1:0")
            << invalid << tooLong;
        // At 65 characters the action is refused as too long, not as an unknown action, so the
        // length check comes before the action check.
        QTest::newRow("an oversized action") << kInterface << "Arm"
                                             << QVariantList{QString(65, QLatin1Char('s')), "in", "0:0:30"} << invalid
                                             << tooLong;
        // The grammar's message quotes both the moment and the character that broke it.
        QTest::newRow("a moment the grammar refuses")
            << kInterface << "Arm" << ArmArguments("shutdown", "in", "5x") << invalid
            << "'5x' is not a duration: '5' is followed by 'x', not by a unit (h, m or s)";
        QTest::newRow("a control character") << kInterface << "Arm" << ArmArguments("shutdown", "in", "1\n0s")
                                              << invalid << QString();
        // The moment is read as command-line words, so an extra --restart inside it counts as a
        // second action.
        QTest::newRow("a second action in the moment") << kInterface << "Arm"
                                                       << ArmArguments("shutdown", "at", "23:00 --restart") << invalid
                                                       << "choose one action: --shutdown or --restart";
        QTest::newRow("a command in the moment")
            << kInterface << "Arm" << ArmArguments("shutdown", "in", "--cancel") << invalid << QString();
        QTest::newRow("a date alone") << kInterface << "Arm" << ArmArguments("shutdown", "at", "2026-12-24") << invalid
                                      << QString();
        // An "at" moment holds one word or two words separated by one space. Three words, a
        // doubled space and an empty string all get the shape message.
        QTest::newRow("three words") << kInterface << "Arm" << ArmArguments("shutdown", "at", "2026-12-24 23:00 00")
                                     << invalid << shape;
        QTest::newRow("two spaces") << kInterface << "Arm" << ArmArguments("shutdown", "at", "2026-12-24  23:00")
                                    << invalid << shape;
        QTest::newRow("an empty moment") << kInterface << "Arm" << ArmArguments("shutdown", "in", "") << invalid
                                         << shape;
        // Each method without arguments accepts only a deadline, and the message says so for
        // whatever else arrives.
        QTest::newRow("Status with an argument") << kInterface << "Status" << QVariantList{"x"} << invalid
                                                 << "Status takes no arguments but a deadline";
        QTest::newRow("Postpone with an argument") << kInterface << "Postpone" << QVariantList{10} << invalid
                                                   << "Postpone takes no arguments but a deadline";
        QTest::newRow("Cancel with an argument") << kInterface << "Cancel" << QVariantList{true} << invalid
                                                 << "Cancel takes no arguments but a deadline";
        QTest::newRow("Show with an argument") << kInterface << "Show" << QVariantList{0} << invalid << QString();
        // -5 arrives as a signed int, not the unsigned deadline type, so it is refused like any
        // other argument.
        QTest::newRow("a deadline of another type") << kInterface << "Status" << QVariantList{-5} << invalid
                                                    << "Status takes no arguments but a deadline";
        // The deadline is accepted only after the three strings; in second place, between them, it
        // is refused.
        QTest::newRow("a deadline before the moment")
            << kInterface << "Arm"
            << QVariantList{QStringLiteral("shutdown"), qulonglong{1}, QStringLiteral("in"), QStringLiteral("0:0:30")}
            << invalid << QString();
        QTest::newRow("an unknown method") << kInterface << "PowerOff" << QVariantList{} << Q(qt::bus::kUnknownMethod)
                                           << QString();
        // A different interface on the same path gets the standard UnknownInterface error, not
        // this service's own error names.
        QTest::newRow("another interface") << "org.vesperon.Vesperon2"
                                           << "Arm" << ArmArguments("shutdown", "in", "0:0:30")
                                           << "org.freedesktop.DBus.Error.UnknownInterface" << QString();
    }
    // The test arms a restart for ten minutes and lets 3 s of virtual time pass, so the countdown
    // shows a moved state. It snapshots the window, sends the bad request and checks the error, an
    // unchanged window and no box. It then passes the ten minutes: exactly one power request shows
    // that the arming survived.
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
        // 10 * 60'000 ms is ten minutes; added to the earlier 3 s, the clock ends 3 s past the
        // armed moment.
        bound_->time.Advance(10 * 60'000);
        // The 1u literal is unsigned, matching the type of size() as QCOMPARE requires.
        QCOMPARE(bound_->power.requests.size(), 1u);
    }
};

// QTEST_MAIN creates the application and runs the slots. The .moc include is needed because this
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(CommandReceiverRequestsTests)
#include "CommandReceiverRequestsTests.moc"
