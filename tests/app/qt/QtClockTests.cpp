// The Linux clock's zone rules and the timer engine's clock, for real.
#include "QtClock.h"
#include "QtTimerEngine.h"
#include "Zones.h"

#include <QTest>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

using namespace vesperon;

class QtClockTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase() {
        unsetenv("TZ");
        tzset();
    }

    // The same table the window's tests run in virtual time, here through
    // the C library and the system's tzdata, the zone set per case.
    void localTimesResolveByTheSystemsZoneRules() {
        qt::QtClock clock;
        for (const testing::ZoneCase& c : testing::ZoneCases()) {
            const std::string zone = c.zone().name;
            QVERIFY(setenv("TZ", zone.c_str(), 1) == 0);
            const LocalInstant got = clock.InstantOf(MomentOfLocalWallMs(c.localWall));
            QVERIFY2(got == c.expected, c.what);
        }
    }

    // The tray hint's time of day: the instant's local time, in the user's
    // format (the tests run in the C locale: 24 hours).
    void shortTimeTextIsTheLocalTimeOfDay() {
        qt::QtClock clock;
        QVERIFY(setenv("TZ", "Europe/Berlin", 1) == 0);
        tzset();
        QCOMPARE(QString::fromStdString(clock.ShortTimeText(testing::UtcInstant(2024, 6, 1, 21, 5))),
                 QStringLiteral("23:05"));
        QCOMPARE(QString::fromStdString(clock.ShortTimeText(testing::UtcInstant(2024, 12, 1, 21, 5))),
                 QStringLiteral("22:05"));
    }

    // The kernel says which clock a timer runs on: the boot-time one, which
    // goes on while the computer sleeps.
    void timersRunOnTheClockThatCountsSleep() {
        qt::QtTimerEngine engine;
        const auto id = engine.Start(60'000, [] {});
        QVERIFY(id != ITimerEngine::kNoTimer);
        std::ifstream info("/proc/self/fdinfo/" + std::to_string(engine.DescriptorOf(id)));
        std::string line;
        std::string clockLine;
        while (std::getline(info, line)) {
            if (line.rfind("clockid:", 0) == 0) clockLine = line;
        }
        QCOMPARE(QString::fromStdString(clockLine).simplified(),
                 QStringLiteral("clockid: %1").arg(CLOCK_BOOTTIME));
        engine.Stop(id);
        QCOMPARE(engine.DescriptorOf(id), -1);
    }

    void theTimeLeftIsTheElapsedPartOfThePeriod() {
        qt::QtTimerEngine engine;
        const auto id = engine.Start(60'000, [] {});
        QTest::qWait(120);
        const std::uint64_t elapsed = engine.Elapsed(id);
        QVERIFY2(elapsed >= 120 && elapsed < 1'000, qPrintable(QString::number(elapsed)));
        engine.Stop(id);
        QCOMPARE(engine.Elapsed(id), std::uint64_t{0});
    }
};

QTEST_MAIN(QtClockTests)
#include "QtClockTests.moc"
