// The exit request as the Linux program makes it: one that may wait for a
// password keeps the window answering meanwhile, and is withdrawn, not
// waited for, when the program ends meanwhile; any other is made at once,
// on the window's thread.
#include "ResponsiveSystemExit.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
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

// A system that waits for a password nobody gives: it answers after a
// long while, or at once, unanswered, when its request is withdrawn.
class PasswordWait final : public ISystemExit {
public:
    ExitAllowance Permission(ExitFlags) override { return {ExitPermission::AsksPassword, {}}; }
    ExitOutcome RequestSystemExit(ExitFlags, Authorization) override {
        ++requests;
        std::unique_lock lock(mutex_);
        const bool given_up = withdrawn_.wait_for(lock, std::chrono::seconds(5), [this] { return withdrawals > 0; });
        return {false, given_up ? "withdrawn" : "answered after five seconds"};
    }
    void Withdraw() {
        {
            const std::lock_guard lock(mutex_);
            ++withdrawals;
        }
        withdrawn_.notify_all();
    }
    std::atomic<int> requests = 0;
    int withdrawals = 0; // guarded by mutex_ while a request waits

private:
    std::mutex mutex_;
    std::condition_variable withdrawn_;
};

} // namespace

class ResponsiveSystemExitTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRequestThatMayWaitForAPasswordLeavesTheWindowAnswering() {
        SlowSystem system;
        int withdrawals = 0;
        qt::ResponsiveSystemExit power(system, [&withdrawals] { ++withdrawals; });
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
        QCOMPARE(withdrawals, 0);
    }

    // The window closed while the system waits for the password (Cancel,
    // the close box: every event loop ends): the request is withdrawn and
    // the window goes on ending, without waiting for the system's answer.
    // Made once. The same when the program was ending already as the
    // request was made.
    void aRequestWaitingForAPasswordIsWithdrawnWhenTheProgramEnds() {
        for (const int quitAfterMs : {100, -1}) {
            PasswordWait system;
            qt::ResponsiveSystemExit power(system, [&system] { system.Withdraw(); });
            ExitOutcome outcome;
            QTimer::singleShot(0, [&] {
                if (quitAfterMs < 0) QCoreApplication::quit();
                else QTimer::singleShot(quitAfterMs, [] { QCoreApplication::quit(); });
                outcome = power.RequestSystemExit(kShutdownFlags, Authorization::MayAskUser);
            });
            QCoreApplication::exec();
            QCOMPARE(outcome.reason, std::string("withdrawn"));
            QCOMPARE(system.requests.load(), 1);
            QCOMPARE(system.withdrawals, 1);
        }
    }

    void aRequestAnsweredAtOnceStaysOnTheWindowsThread() {
        SlowSystem system;
        qt::ResponsiveSystemExit power(system, [] { QFAIL("a request answered at once was withdrawn"); });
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
