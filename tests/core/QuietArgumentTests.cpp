// The readers of --after-quiet's values, as a table of words and what
// they say: the activities, the levels of each (their units, fractions,
// bounds and the wrong kind of level), how long, and how a level is shown.
#include "QuietArgument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesperon::cli {
namespace {

TEST(QuietArgument, ReadsEachLevelInItsActivitysUnitsAndRefusesTheRestWithTheReason) {
    // A number in expected means the word must be read as that value; a string means it must be
    // refused with exactly that reason.
    struct Case {
        Activity activity;
        std::string word;
        std::variant<std::uint64_t, std::string> expected; // bytes a second or tenths of a percent, or the reason
    };
    const std::string kRate = " is not a network level: give a rate in KiB/s or MiB/s, like 50k or 1m";
    const std::string kShare = " is not a cpu level: give a share of all processors' time, like 10% or 2.5%";
    // Network units are powers of 1024, so 1.5M is 1.5 × 1048576 = 1572864 bytes a second. The
    // bounds run from 1024 to 1073741824, so 0.5k (512) and 1025m fall outside. A cpu share is
    // kept in tenths of a percent, 2.5% being 25. So 2.25% and 1.125m, finer than the readers
    // take, are refused for their shape rather than their size.
    const std::vector<Case> cases = {
        {Activity::Network, "50k", 51200ULL},
        {Activity::Network, "50K", 51200ULL},
        {Activity::Network, "1m", 1048576ULL},
        {Activity::Network, "1.5M", 1572864ULL},
        {Activity::Network, "0.25m", 262144ULL},
        {Activity::Network, "1k", 1024ULL},
        {Activity::Network, "1024m", 1073741824ULL},
        {Activity::Network, "0.5k", "'0.5k' is not a network level: it must be between 1 KiB/s and 1 GiB/s"},
        {Activity::Network, "1025m", "'1025m' is not a network level: it must be between 1 KiB/s and 1 GiB/s"},
        {Activity::Network, "50", "'50'" + kRate},
        {Activity::Network, "50kb", "'50kb'" + kRate},
        {Activity::Network, "k", "'k'" + kRate},
        {Activity::Network, "1.k", "'1.k'" + kRate},
        {Activity::Network, "1.125m", "'1.125m'" + kRate},
        {Activity::Network, "-5k", "'-5k'" + kRate},
        {Activity::Network, "99999999999999999999k", "'99999999999999999999k'" + kRate},
        {Activity::Network, "5%",
         "'5%' is not a network level: a share like 10% is for cpu; the network takes a rate like 50k or 1m"},
        {Activity::Processor, "10%", 100ULL},
        {Activity::Processor, "2.5%", 25ULL},
        {Activity::Processor, "1%", 10ULL},
        {Activity::Processor, "99%", 990ULL},
        {Activity::Processor, "0.5%", "'0.5%' is not a cpu level: it must be between 1% and 99%"},
        {Activity::Processor, "100%", "'100%' is not a cpu level: it must be between 1% and 99%"},
        {Activity::Processor, "2.25%", "'2.25%'" + kShare},
        {Activity::Processor, "%", "'%'" + kShare},
        {Activity::Processor, "ten%", "'ten%'" + kShare},
        {Activity::Processor, "10", "'10' is not a cpu level: give a share of all processors' time, like 10%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const Parsed<QuietLevel> read = ReadLevel(c.activity, c.word);
        if (const auto* bytes = std::get_if<std::uint64_t>(&c.expected)) {
            // The reason is streamed only when the assertion fails, which is when an error exists.
            // ASSERT ends the row, so std::get is never reached on a refusal.
            ASSERT_FALSE(ErrorOf(read)) << ErrorOf(read)->reason;
            EXPECT_EQ(std::get<QuietLevel>(read).value, *bytes);
        } else {
            ASSERT_TRUE(ErrorOf(read));
            EXPECT_EQ(ErrorOf(read)->reason, std::get<std::string>(c.expected));
        }
    }
}

// ReadQuietFor gives seconds, so 1h30m is 5400. Both ends, 10 and 86400, are accepted. A word
// outside them, from 0:0:0 up to 2147483647h, gets the same range reason.
TEST(QuietArgument, HowLongIsADurationOfTenSecondsToADay) {
    EXPECT_EQ(std::get<std::int64_t>(ReadQuietFor("0:0:10")), 10);
    EXPECT_EQ(std::get<std::int64_t>(ReadQuietFor("1h30m")), 5400);
    EXPECT_EQ(std::get<std::int64_t>(ReadQuietFor("24:0:0")), 86400);
    EXPECT_EQ(std::get<std::int64_t>(ReadQuietFor("0:0:86400")), 86400);
    for (const char* word : {"9s", "0:0:0", "24:0:1", "2147483647h"}) {
        SCOPED_TRACE(word);
        ASSERT_TRUE(ErrorOf(ReadQuietFor(word)));
        EXPECT_EQ(ErrorOf(ReadQuietFor(word))->reason,
                  "'" + std::string(word) + "' is not a quiet time for '--for': it must be between 0:0:10 and 24:0:0");
    }
    // A word that is no duration at all keeps the duration reader's own reason, so only its start
    // is compared.
    EXPECT_EQ(ErrorOf(ReadQuietFor("5x"))->reason.substr(0, 24), "'5x' is not a duration: ");
}

TEST(QuietArgument, RatesAndSharesAreShownInTheUnitThatReadsBest) {
    // Values are truncated, not rounded. 12×1024+700 is 12.68 KiB and shows as 12. 1048575 shows
    // as 1023 KiB/s rather than 1 MiB/s. 2^64−1 bytes is 17179869183.99 GiB. 2516583 bytes, about
    // 2.400001 MiB, shows with one decimal.
    const std::pair<std::uint64_t, const char*> rates[] = {
        {0, "0 B/s"},          {1023, "1023 B/s"},        {1024, "1 KiB/s"},     {12 * 1024 + 700, "12 KiB/s"},
        {51200, "50 KiB/s"},   {2516583, "2.4 MiB/s"},    {1048575, "1023 KiB/s"}, {1073741824, "1 GiB/s"},
        {~0ULL, "17179869183 GiB/s"},
    };
    for (const auto& [bytes, text] : rates) EXPECT_EQ(RateText(bytes), text);
    EXPECT_EQ(ShareText(0), "0%");
    EXPECT_EQ(ShareText(25), "2.5%");
    EXPECT_EQ(ShareText(100), "10%");
    // 379 tenths is 37.9%, shown truncated as 37%, while 25 keeps its decimal as 2.5%.
    EXPECT_EQ(ShareText(379), "37%");
    EXPECT_EQ(ShareText(1000), "100%");
    EXPECT_EQ(std::get<Activity>(ReadActivity("network")), Activity::Network);
    EXPECT_EQ(std::get<Activity>(ReadActivity("cpu")), Activity::Processor);
    // Activity names are matched exactly, so upper case is refused.
    EXPECT_TRUE(ErrorOf(ReadActivity("CPU")));
}

} // namespace
} // namespace vesperon::cli
