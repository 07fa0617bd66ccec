// Whether the network or the processors have been quiet long enough, over
// tables of readings in virtual time: the first reading, the quiet reached
// and broken by a burst, counters that go back (a wrap, an interface made
// again), interfaces that come and go, and the line that says it.
#include "QuietWatch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vesperon {
namespace {

using State = QuietWatch::State;

constexpr std::uint64_t kKiB = 1024;

cli::Quiet Network(std::uint64_t below, std::int64_t forSeconds) {
    return {cli::Activity::Network, cli::QuietLevel{below}, forSeconds};
}
cli::Quiet Processors(std::uint64_t tenths, std::int64_t forSeconds) {
    return {cli::Activity::Processor, cli::QuietLevel{tenths}, forSeconds};
}

struct Step {
    ActivityReading reading;
    State expected;
};

// eth0's bytes received and sent so far, read at `seconds`.
ActivityReading Eth(std::uint64_t seconds, std::uint64_t received, std::uint64_t sent = 0) {
    return {seconds * 1000, {{"eth0 received", received}, {"eth0 sent", sent}}};
}
ActivityReading Cpu(std::uint64_t seconds, std::uint64_t busy, std::uint64_t idle) {
    return {seconds * 1000, {{std::string(kBusyCounter), busy}, {std::string(kIdleCounter), idle}}};
}
State Measured(std::uint64_t now, std::int64_t quietSeconds = 0, bool met = false) {
    return {now, quietSeconds * 1000, met};
}
const State kUnmeasured{};

void ExpectSteps(const cli::Quiet& quiet, const std::vector<Step>& steps) {
    QuietWatch watch(quiet);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("reading " + std::to_string(i) + " at " + std::to_string(steps[i].reading.atMs) + " ms");
        const State state = watch.Take(steps[i].reading);
        EXPECT_EQ(state.now, steps[i].expected.now);
        EXPECT_EQ(state.quietMs, steps[i].expected.quietMs);
        EXPECT_EQ(state.met, steps[i].expected.met);
    }
}

TEST(QuietWatch, TheFirstReadingMeasuresNothingAndTheQuietIsCountedFromIt) {
    ExpectSteps(Network(50 * kKiB, 10), {
                                            {Eth(100, 5'000'000), kUnmeasured},
                                            {Eth(102, 5'020'480), Measured(10 * kKiB, 2)},
                                            {Eth(104, 5'040'960), Measured(10 * kKiB, 4)},
                                            {Eth(108, 5'081'920), Measured(10 * kKiB, 8)},
                                            {Eth(110, 5'102'400), Measured(10 * kKiB, 10, true)},
                                        });
}

TEST(QuietWatch, ABurstStartsTheQuietAgainAndAnIntervalAtTheLevelIsNotBelowIt) {
    ExpectSteps(Network(50 * kKiB, 10), {
                                            {Eth(0, 0), kUnmeasured},
                                            {Eth(2, 0, 2 * kKiB), Measured(kKiB, 2)},
                                            {Eth(4, 0, 4 * kKiB), Measured(kKiB, 4)},
                                            {Eth(6, 0, 4 * kKiB + 5 * 1024 * kKiB), Measured(2560 * kKiB)},
                                            {Eth(8, 100 * kKiB, 4 * kKiB + 5 * 1024 * kKiB), Measured(50 * kKiB)},
                                            {Eth(10, 100 * kKiB + 99 * kKiB, 5124 * kKiB), Measured(49 * kKiB + 512, 2)},
                                            {Eth(18, 100 * kKiB + 99 * kKiB, 5124 * kKiB), Measured(0, 10, true)},
                                        });
}

// Received and sent are added up over every interface the two readings
// share: one that goes away takes nothing with it, and one that comes
// brings its bytes so far only into the intervals after its first reading.
TEST(QuietWatch, InterfacesThatComeAndGoCountOnlyForWhatTheyCarriedBetweenTwoReadings) {
    const auto reading = [](std::uint64_t seconds, std::vector<ActivityCounter> counters) {
        return ActivityReading{seconds * 1000, std::move(counters)};
    };
    ExpectSteps(Network(50 * kKiB, 10),
                {
                    {reading(0, {{"eth0 received", 1000}, {"wlan0 received", 7'000'000}}), kUnmeasured},
                    {reading(2, {{"eth0 received", 1000 + 40 * kKiB}, {"wlan0 received", 7'000'000 + 40 * kKiB}}),
                     Measured(40 * kKiB, 2)},
                    // wlan0 went away (its bytes so far are gone from the sum), a VPN came with many.
                    {reading(4, {{"eth0 received", 1000 + 80 * kKiB}, {"tun0 received", 900'000'000}}),
                     Measured(20 * kKiB, 4)},
                    {reading(6, {{"eth0 received", 1000 + 80 * kKiB}, {"tun0 received", 900'000'000 + 200 * kKiB}}),
                     Measured(100 * kKiB)},
                });
}

// A counter smaller than before has wrapped, or its interface was made
// again under the same name: what it carried meanwhile is unknown, so the
// interval is not taken for quiet.
TEST(QuietWatch, ACounterThatGoesBackLeavesItsIntervalUnknownAndTheQuietStartsAgain) {
    const std::uint64_t nearTheEnd = ~0ULL - 10 * kKiB;
    ExpectSteps(Network(50 * kKiB, 10), {
                                            {Eth(0, nearTheEnd), kUnmeasured},
                                            {Eth(2, nearTheEnd + 2 * kKiB), Measured(kKiB, 2)},
                                            {Eth(4, 3 * kKiB), kUnmeasured},
                                            {Eth(6, 5 * kKiB), Measured(kKiB, 2)},
                                            {Eth(8, 7 * kKiB, 0), Measured(kKiB, 4)},
                                            {Eth(10, 9 * kKiB, 0), Measured(kKiB, 6)},
                                            {Eth(12, 100, 0), kUnmeasured},
                                            {Eth(14, 200, 0), Measured(50, 2)},
                                        });
}

TEST(QuietWatch, AReadingNoLaterThanTheLastChangesNothing) {
    ExpectSteps(Network(50 * kKiB, 10), {
                                            {Eth(0, 0), kUnmeasured},
                                            {Eth(2, 2 * kKiB), Measured(kKiB, 2)},
                                            {Eth(2, 900 * kKiB), Measured(kKiB, 2)},
                                            {Eth(1, 900 * kKiB), Measured(kKiB, 2)},
                                            {Eth(4, 4 * kKiB), Measured(kKiB, 4)},
                                        });
}

TEST(QuietWatch, TheProcessorsAreQuietBelowTheirShareOfBusyTime) {
    ExpectSteps(Processors(100, 10), {
                                         {Cpu(0, 5000, 20000), kUnmeasured},
                                         {Cpu(2, 5000 + 1600, 20000), Measured(1000)},      // every processor busy
                                         {Cpu(4, 6600 + 80, 20000 + 1520), Measured(50, 2)}, // 5 %
                                         {Cpu(6, 6680 + 160, 21520 + 1440), Measured(100)},  // 10 %: not below
                                         {Cpu(8, 6840 + 10, 22960 + 1590), Measured(6, 2)},
                                         {Cpu(10, 6850, 24550), kUnmeasured},                // no time counted
                                         {Cpu(12, 6851, 24550 + 1599), Measured(0, 2)},
                                         {Cpu(20, 6852, 24550 + 6000), Measured(0, 10, true)},
                                     });
}

TEST(QuietWatch, TheLineSaysWhatIsMeasuredNowAndHowLongItHasBeenQuiet) {
    const cli::Quiet network = Network(50 * kKiB, 300);
    EXPECT_EQ(QuietLine(network, kUnmeasured), "Waiting for the network to be quiet (below 50 KiB/s for 0:5:0)");
    EXPECT_EQ(QuietLine(network, Measured(2516583)),
              "Waiting for the network to be quiet: 2.4 MiB/s now (below 50 KiB/s for 0:5:0)");
    EXPECT_EQ(QuietLine(network, Measured(12 * kKiB, 130)),
              "Waiting for the network to be quiet: 12 KiB/s, quiet for 0:2:10 (below 50 KiB/s for 0:5:0)");
    EXPECT_EQ(QuietMetLine(network), "The network has been quiet for 0:5:0 (below 50 KiB/s)");
    const cli::Quiet processors = Processors(25, 10);
    EXPECT_EQ(QuietLine(processors, Measured(874)),
              "Waiting for the processors to be quiet: 87% now (below 2.5% for 0:0:10)");
    EXPECT_EQ(QuietMetLine(processors), "The processors have been quiet for 0:0:10 (below 2.5%)");
}

} // namespace
} // namespace vesperon
