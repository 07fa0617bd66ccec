// Each system's own counters, read for real: the network's interfaces
// without loopback, each with what it received and sent, never going back
// between two readings; the processors' busy and idle time growing with
// the time between two readings; a pause that lasts its period, and on
// Linux one that the user's interruption ends at once.
#include "ActivityCounters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#endif

namespace vesperon::process {
namespace {

using namespace std::chrono_literals;

const ActivityCounter* Named(const ActivityReading& reading, const std::string& key) {
    for (const ActivityCounter& counter : reading.counters) {
        if (counter.key == key) return &counter;
    }
    return nullptr;
}

TEST(NativeActivityCounters, TheNetworksCountersLeaveLoopbackOutAndNeverGoBack) {
    const std::unique_ptr<IActivityCounters> counters = NativeActivityCounters();
    const ActivityReading first = counters->Read(cli::Activity::Network);
    std::this_thread::sleep_for(20ms);
    const ActivityReading second = counters->Read(cli::Activity::Network);
    EXPECT_GT(second.atMs, first.atMs);
    EXPECT_EQ(first.counters.size() % 2, 0U);
    // Which interfaces a machine counts is its own: said, for the log.
    std::printf("interfaces counted: %zu\n", first.counters.size() / 2);
    for (const ActivityCounter& counter : first.counters) {
        SCOPED_TRACE(counter.key);
        EXPECT_TRUE(counter.key.ends_with(" received") || counter.key.ends_with(" sent"));
        EXPECT_FALSE(counter.key.starts_with("lo ") || counter.key.starts_with("Loopback"));
        const ActivityCounter* later = Named(second, counter.key);
        // An interface may go between two readings; one that stays only grows.
        if (later != nullptr) {
            EXPECT_GE(later->value, counter.value);
        }
    }
#ifndef _WIN32
    // Every interface of /proc/net/dev but loopback, each with both directions.
    EXPECT_TRUE(Named(first, "lo received") == nullptr);
#endif
}

TEST(NativeActivityCounters, TheProcessorsTimeGrowsWithTheTimeBetweenTwoReadings) {
    const std::unique_ptr<IActivityCounters> counters = NativeActivityCounters();
    const ActivityReading first = counters->Read(cli::Activity::Processor);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(counters->Pause(300ms).interrupted);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    const ActivityReading second = counters->Read(cli::Activity::Processor);
    // The readings' clock may move in ticks of its own (Windows: 15.6 ms).
    EXPECT_GE(second.atMs - first.atMs, 250U);
    ASSERT_EQ(first.counters.size(), 2U);
    ASSERT_EQ(second.counters.size(), 2U);
    const ActivityCounter* busy[] = {Named(first, "busy"), Named(second, "busy")};
    const ActivityCounter* idle[] = {Named(first, "idle"), Named(second, "idle")};
    ASSERT_TRUE(busy[0] && busy[1] && idle[0] && idle[1]);
    EXPECT_GE(busy[1]->value, busy[0]->value);
    EXPECT_GE(idle[1]->value, idle[0]->value);
    // 300 ms of every processor's time went somewhere.
    EXPECT_GT(busy[1]->value + idle[1]->value, busy[0]->value + idle[0]->value);
}

#ifndef _WIN32
TEST(NativeActivityCounters, ThePauseEndsAtOnceForTheUsersInterruption) {
    const std::unique_ptr<IActivityCounters> counters = NativeActivityCounters();
    // Held back while the counters live: it waits for the pause, never ends the test.
    raise(SIGINT);
    const auto started = std::chrono::steady_clock::now();
    const PauseEnd end = counters->Pause(60s);
    EXPECT_TRUE(end.interrupted);
    EXPECT_EQ(end.signal, SIGINT);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}
#endif

} // namespace
} // namespace vesperon::process
