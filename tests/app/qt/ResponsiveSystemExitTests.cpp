// The exit request as the Linux program makes it: one that may wait for a
// password keeps the window answering meanwhile; any other is made at once,
// on the window's thread.
#include "ResponsiveSystemExit.h"

#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vesperon;

namespace {

// A system that takes its time over a request, and tells on which thread.
class SlowSystem final : public ISystemExit {
public:
    ExitAllowance Permission(ExitFlags) override { return {ExitPermission::AsksPassword, {}}; }
    ExitOutcome RequestSystemExit(ExitFlags flags, Authorization authorization) override {
        thread = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ++requests;
        return {flags == kRestartFlags, authorization == Authorization::MayAskUser ? "asked" : "at once"};
    }
    std::thread::id thread;
    std::atomic<int> requests = 0;
};

} // namespace

class ResponsiveSystemExitTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRequestThatMayWaitForAPasswordLeavesTheWindowAnswering() {
        SlowSystem system;
        qt::ResponsiveSystemExit power(system);
        int turns = 0;
        QTimer ticking;
        QObject::connect(&ticking, &QTimer::timeout, &ticking, [&turns] { ++turns; });
        ticking.start(20);
        const ExitOutcome outcome = power.RequestSystemExit(kRestartFlags, Authorization::MayAskUser);
        QCOMPARE(system.requests.load(), 1);
        QVERIFY(outcome.accepted);
        QCOMPARE(outcome.reason, std::string("asked"));
        QVERIFY(system.thread != std::this_thread::get_id());
        QVERIFY2(turns >= 5, "the event loop did not turn while the request waited");
    }

    void aRequestAnsweredAtOnceStaysOnTheWindowsThread() {
        SlowSystem system;
        qt::ResponsiveSystemExit power(system);
        const ExitOutcome outcome = power.RequestSystemExit(kShutdownFlags, Authorization::AsAllowed);
        QCOMPARE(system.requests.load(), 1);
        QVERIFY(!outcome.accepted);
        QCOMPARE(outcome.reason, std::string("at once"));
        QVERIFY(system.thread == std::this_thread::get_id());
        QCOMPARE(power.Permission(kShutdownFlags).permission, ExitPermission::AsksPassword);
    }
};

QTEST_MAIN(ResponsiveSystemExitTests)
#include "ResponsiveSystemExitTests.moc"
