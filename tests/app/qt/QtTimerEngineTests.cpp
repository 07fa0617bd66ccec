// Qt's timer engine and the local clock, in real time.
#include "Dialogs.h"
#include "MomentConversion.h"
#include "QtClock.h"
#include "QtTimerEngine.h"
#include "BoundWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <optional>
#include <vector>

using namespace vesperon;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class QtTimerEngineTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void periodicTicksNeverEarly() {
        qt::QtTimerEngine engine;
        const Clock::time_point start = Clock::now();
        std::vector<Clock::time_point> ticks;
        const auto id = engine.Start(40, [&] { ticks.push_back(Clock::now()); });
        QVERIFY(id != ITimerEngine::kNoTimer);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 5, 2000);
        engine.Stop(id);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            // Each period follows on from the last one's due time.
            QVERIFY(ticks[i] - start >= 40ms * static_cast<int>(i + 1));
            QVERIFY(ticks[i] - start < 40ms * static_cast<int>(i + 1) + 30ms);
        }
    }

    // A timer started in a phase it kept: the first tick after firstIn, the
    // next ones a whole period after it.
    void startInPhaseKeepsThePhase() {
        qt::QtTimerEngine engine;
        const Clock::time_point start = Clock::now();
        std::vector<Clock::time_point> ticks;
        const auto id = engine.StartInPhase(100, 30, [&] { ticks.push_back(Clock::now()); });
        QVERIFY(id != ITimerEngine::kNoTimer);
        QVERIFY(engine.Elapsed(id) >= 70 && engine.Elapsed(id) < 90); // counted as begun 70 ms ago
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, 2000);
        engine.Stop(id);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const auto due = 30ms + 100ms * static_cast<int>(i);
            QVERIFY(ticks[i] - start >= due);
            QVERIFY(ticks[i] - start < due + 30ms);
        }
    }

    void stopFromInsideItsOwnTick() {
        qt::QtTimerEngine engine;
        int ticks = 0;
        ITimerEngine::TimerId id = ITimerEngine::kNoTimer;
        auto guard = std::make_shared<int>(42); // held by the callable being run
        id = engine.Start(5, [&, guard] {
            ++ticks;
            engine.Stop(id);
            QCOMPARE(*guard, 42); // the callable still lives after Stop
        });
        QTRY_COMPARE(ticks, 1);
        QTest::qWait(50);
        QCOMPARE(ticks, 1);
        QCOMPARE(engine.RunningTimers(), std::size_t{0});
    }

    void stoppedTimerNeverTicks() {
        qt::QtTimerEngine engine;
        int ticks = 0;
        const auto id = engine.Start(10, [&] { ++ticks; });
        engine.Stop(id);
        engine.Stop(id); // twice is harmless
        QTest::qWait(60);
        QCOMPARE(ticks, 0);
    }

    // Periods longer than a single Qt timer are chained: a short longest
    // segment stands in for Qt's int of milliseconds.
    void longPeriodsAreChained() {
        qt::QtTimerEngine engine(7ms);
        const Clock::time_point start = Clock::now();
        std::vector<Clock::time_point> ticks;
        const auto id = engine.Start(60, [&] { ticks.push_back(Clock::now()); });
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 2000);
        engine.Stop(id);
        QVERIFY(ticks[0] - start >= 60ms);
        QVERIFY(ticks[1] - start >= 120ms);
        QVERIFY(ticks[0] - start < 90ms);
    }

    // The full 32-bit range: the longest period neither wraps nor narrows
    // into something short.
    void longestPeriodDoesNotFireEarly() {
        qt::QtTimerEngine engine;
        int ticks = 0;
        for (Interval period : {Interval{0x8000'0000}, Interval{0xFFFF'FFFF}, Interval{0x7FFF'FFFF}}) {
            QVERIFY(engine.Start(period, [&] { ++ticks; }) != ITimerEngine::kNoTimer);
        }
        QTest::qWait(100);
        QCOMPARE(ticks, 0);
        QCOMPARE(engine.RunningTimers(), std::size_t{3});
    }

    // A modal box runs its own loop, and the ticks go on inside it: the box
    // is closed by the fourth tick that finds it open, and those ticks came
    // at the timer's pace over the time the box was really open. (A loaded
    // machine may open the box late and drop ticks: it only keeps the box
    // open longer.)
    void ticksArriveInsideAModalBox() {
        qt::QtTimerEngine engine;
        int ticksWhileOpen = 0;
        std::optional<Clock::time_point> opened;
        Clock::time_point closed{};
        const auto id = engine.Start(20, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || ticksWhileOpen == 4) return;
            if (!opened) opened = Clock::now();
            if (++ticksWhileOpen < 4) return;
            closed = Clock::now();
            box->accept();
        });
        qt::QtMessageDialog dialog;
        // Only so that a timer that never ticks in the box does not hang here.
        QTimer::singleShot(10'000, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
        });
        dialog.ShowMessage("waiting");
        engine.Stop(id);
        QCOMPARE(ticksWhileOpen, 4);
        // The first tick in the box marks when it was seen open, perhaps late
        // for its own period; the three after it are due a period apart, so
        // they span more than two periods: ticks that came in a burst would not.
        QVERIFY(opened.has_value());
        QVERIFY(closed - *opened > 2 * 20ms);
    }

    void clockReadsLocalTimeToTheMillisecond() {
        qt::QtClock clock;
        const QDateTime before = QDateTime::currentDateTime();
        const Moment now = clock.LocalNow();
        const QDateTime after = QDateTime::currentDateTime();
        const QDateTime read(qt::DateOf(now), qt::TimeOf(now));
        QVERIFY(read >= before.addMSecs(-1));
        QVERIFY(read <= after.addMSecs(1));
    }

    void momentConversion_data() {
        QTest::addColumn<double>("moment");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("design value") << 39360.83667215278 << QDate(2007, 10, 5) << QTime(20, 4, 48, 474);
        QTest::newRow("epoch") << 0.0 << QDate(1899, 12, 30) << QTime(0, 0);
        QTest::newRow("noon after the epoch") << 1.5 << QDate(1899, 12, 31) << QTime(12, 0);
        QTest::newRow("before the epoch") << -1.25 << QDate(1899, 12, 29) << QTime(6, 0);
        QTest::newRow("last millisecond of a day") << 2.0 + 86'399'999.0 / 86'400'000.0 << QDate(1900, 1, 1)
                                                   << QTime(23, 59, 59, 999);
        QTest::newRow("far ahead") << 2958465.0 << QDate(9999, 12, 31) << QTime(0, 0);
    }
    void momentConversion() {
        QFETCH(double, moment);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QCOMPARE(qt::DateOf(moment), date);
        QCOMPARE(qt::TimeOf(moment), time);
        QVERIFY(std::abs(qt::MomentOf(date, time) - moment) < 1e-9);
    }
};

QTEST_MAIN(QtTimerEngineTests)
#include "QtTimerEngineTests.moc"
