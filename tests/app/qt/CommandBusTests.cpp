// The bus's Arm read as the command line reads the same words: what its
// three strings are refused for, in the command line's own reasons, read
// with no bus at all.
#include "CommandBus.h"

#include <QTest>

#include <string>
#include <string_view>
#include <variant>

using namespace vesperon;

namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

class CommandBusTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each reader's refusal reaches the caller word for word, and so does
    // the grammar's for a word after a whole moment.
    void aRefusalHasTheCommandLinesWords_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("reason");
        const QString needsDuration =
            QStringLiteral("'--in' needs a duration: H:M:S, or a number with units (90s, 45m, 1h30m)");
        const QString needsTime =
            QStringLiteral("'--at' needs a time: HH:MM or HH:MM:SS, with a date YYYY-MM-DD before it if wanted");
        const QString needsTimeAfterDate =
            QStringLiteral("'--at 2026-12-24' needs a time after the date: HH:MM or HH:MM:SS");
        // The duration's reader.
        QTest::newRow("an option for a duration") << "shutdown" << "in" << "--cancel" << needsDuration;
        QTest::newRow("a negative duration") << "shutdown" << "in" << "-5m"
                                             << "'-5m' is not a duration: it must not be negative";
        QTest::newRow("more than a field holds")
            << "shutdown" << "in" << "2147483648s"
            << "'2147483648s' is not a duration: '2147483648' is more than a field holds (2147483647)";
        QTest::newRow("two numbers") << "shutdown" << "in" << "1:30"
                                     << "'1:30' is not a duration: H:M:S takes three whole numbers";
        QTest::newRow("a control character")
            << "shutdown" << "in" << "1\n0s"
            << "'1?0s' is not a duration: '1' is followed by '?0s', not by a unit (h, m or s)";
        // The moment's readers.
        QTest::newRow("an option for a time") << "shutdown" << "at" << "--restart" << needsTime;
        QTest::newRow("a date alone") << "shutdown" << "at" << "2026-12-24" << needsTimeAfterDate;
        QTest::newRow("an option after the date") << "shutdown" << "at" << "2026-12-24 --x" << needsTimeAfterDate;
        QTest::newRow("an hour past the day") << "shutdown" << "at" << "24:00"
                                              << "'24:00' is not a time: the hour must be from 00 to 23";
        QTest::newRow("a time of another shape") << "shutdown" << "at" << "7:5"
                                                 << "'7:5' is not a time: it takes HH:MM or HH:MM:SS";
        QTest::newRow("neither") << "shutdown" << "at" << "noon"
                                 << "'noon' is neither a date (YYYY-MM-DD) nor a time (HH:MM or HH:MM:SS)";
        QTest::newRow("a day the month lacks")
            << "shutdown" << "at" << "2026-02-30 23:00"
            << "'2026-02-30' is not a date: the day must be from 01 to 28 in February 2026";
        QTest::newRow("a date for the time") << "shutdown" << "at" << "2026-12-24 2026-12-24"
                                             << "'2026-12-24' is not a time: it takes HH:MM or HH:MM:SS";
        // A word after a whole moment, as the grammar judges it there.
        QTest::newRow("a second time") << "shutdown" << "at" << "23:00 23:30" << "unexpected argument '23:30'";
        QTest::newRow("the action again") << "restart" << "at" << "23:00 --restart" << "'--restart' is given twice";
        QTest::newRow("the trigger again") << "shutdown" << "at" << "23:00 --at" << "'--at' is given twice";
        QTest::newRow("the other trigger") << "shutdown" << "at" << "23:00 --in" << "choose one trigger: --in or --at";
        QTest::newRow("a word that stands alone") << "shutdown" << "at" << "23:00 /?" << "'/?' takes no other arguments";
        QTest::newRow("a wait") << "shutdown" << "at" << "23:00 --after-exit"
                                << "'--after-exit' needs a process: its ID (4242) or its program's name (blender)";
        QTest::newRow("an unknown option") << "shutdown" << "at" << "23:00 -x" << "unknown option '-x'";
    }
    void aRefusalHasTheCommandLinesWords() {
        QFETCH(QString, action);
        QFETCH(QString, trigger);
        QFETCH(QString, moment);
        QFETCH(QString, reason);
        const auto read = qt::bus::ReadArm(action.toStdString(), trigger.toStdString(), moment.toStdString());
        QVERIFY2(std::holds_alternative<cli::UsageError>(read), "armed");
        QCOMPARE(Q(std::get<cli::UsageError>(read).reason), reason);
    }
};

QTEST_GUILESS_MAIN(CommandBusTests)
#include "CommandBusTests.moc"
