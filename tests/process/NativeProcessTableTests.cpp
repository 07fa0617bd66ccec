// The system's own table with real processes: the sleeper, a child that
// ends on its own, is found by its ID and by its name, is the user's, and a
// wait on it sleeps until it has ended; once ended it is found no more,
// even while its ID is still held.
#include "Child.h"
#include "ProcessTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace vesperon::process {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

#ifdef _WIN32
// Windows lists the file's name; any case, and the .exe may be left out.
const std::string kListed = "vesperon_sleeper.exe";
const std::vector<std::string> kNamesThatFindIt = {"vesperon_sleeper", "vesperon_sleeper.exe", "VESPERON_SLEEPER.EXE"};
#else
// Linux keeps 15 bytes of the name; the rest is read from its command line.
const std::string kListed = "vesperon_sleepe";
const std::vector<std::string> kNamesThatFindIt = {"vesperon_sleeper", "vesperon_sleepe"};
#endif
const std::vector<std::string> kNamesThatDoNot = {"vesperon_sleeperx", "vesperon_sleep", "sleeper"};

bool Lists(const std::vector<ProcessEntry>& found, std::uint32_t id) {
    return std::ranges::any_of(found, [id](const ProcessEntry& entry) { return entry.id == id; });
}

TEST(NativeProcessTable, FindsAProcessByIdAndNameAndSleepsUntilItEnds) {
    const std::unique_ptr<IProcessTable> table = NativeProcessTable();
    testing::Child child(800ms);
    const Clock::time_point started = Clock::now();

    const std::optional<ProcessEntry> found = table->Find(child.Id());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, kListed);
    EXPECT_TRUE(found->ours);
    for (const std::string& name : kNamesThatFindIt) {
        const std::vector<ProcessEntry> named = table->FindNamed(name);
        EXPECT_TRUE(Lists(named, child.Id())) << name;
        for (const ProcessEntry& entry : named) EXPECT_TRUE(entry.ours) << name;
    }
    for (const std::string& name : kNamesThatDoNot) EXPECT_FALSE(Lists(table->FindNamed(name), child.Id())) << name;

    const WaitEnd end = table->WaitForOneToEnd(std::span(&*found, 1));
    const auto waited = Clock::now() - started;
    EXPECT_EQ(end.kind, WaitEnd::Kind::OneEnded);
    EXPECT_GE(waited, 700ms);
    EXPECT_LT(waited, 5s);

    // Ended, though not yet collected: its ID is still taken.
    EXPECT_FALSE(table->Find(child.Id()).has_value());
    EXPECT_FALSE(Lists(table->FindNamed("vesperon_sleeper"), child.Id()));
    const auto again = Clock::now();
    EXPECT_EQ(table->WaitForOneToEnd(std::span(&*found, 1)).kind, WaitEnd::Kind::OneEnded);
    EXPECT_LT(Clock::now() - again, 1s);
    child.Collect();
    EXPECT_FALSE(table->Find(child.Id()).has_value());
}

// A wait on several comes back when the first of them ends.
TEST(NativeProcessTable, AWaitOnSeveralEndsWithTheFirst) {
    const std::unique_ptr<IProcessTable> table = NativeProcessTable();
    testing::Child longer(20s);
    testing::Child shorter(500ms);
    std::vector<ProcessEntry> both;
    for (const testing::Child* child : {&longer, &shorter}) {
        const std::optional<ProcessEntry> found = table->Find(child->Id());
        ASSERT_TRUE(found.has_value());
        both.push_back(*found);
    }
    const Clock::time_point started = Clock::now();
    EXPECT_EQ(table->WaitForOneToEnd(both).kind, WaitEnd::Kind::OneEnded);
    EXPECT_LT(Clock::now() - started, 10s);
    EXPECT_TRUE(table->Find(longer.Id()).has_value());
    EXPECT_FALSE(table->Find(shorter.Id()).has_value());
}

// The ID found may have gone to another process by the time the wait
// holds it: one that started at another moment, or of another name, is not
// the one found, and the wait is over at once. The one found is waited for
// until it ends, found by its ID or by its name.
TEST(NativeProcessTable, AWaitIsForTheProcessFoundNotForAnotherOneWithItsId) {
    struct Case {
        const char* what;
        bool byName;
        void (*change)(ProcessEntry&);
        bool waitsForIt;
    };
    const Case cases[] = {
        {"as found by its ID", false, [](ProcessEntry&) {}, true},
        {"as found by its name", true, [](ProcessEntry&) {}, true},
        {"one that started later", false, [](ProcessEntry& entry) { entry.started += 1; }, false},
        {"one that started earlier", true, [](ProcessEntry& entry) { entry.started -= 1; }, false},
        {"one whose start was not known", false, [](ProcessEntry& entry) { entry.started = 0; }, false},
        {"one of another name", false, [](ProcessEntry& entry) { entry.name = "blender"; }, false},
    };
    const std::unique_ptr<IProcessTable> table = NativeProcessTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::Child child(c.waitsForIt ? 500ms : 20s);
        std::optional<ProcessEntry> found = table->Find(child.Id());
        if (c.byName) {
            found.reset();
            for (const ProcessEntry& entry : table->FindNamed("vesperon_sleeper")) {
                if (entry.id == child.Id()) found = entry;
            }
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_NE(found->started, 0U);
        c.change(*found);
        EXPECT_EQ(table->WaitForOneToEnd(std::span(&*found, 1)).kind, WaitEnd::Kind::OneEnded);
        // What really happened, not how long it took.
        EXPECT_EQ(table->Find(child.Id()).has_value(), !c.waitsForIt);
    }
}

TEST(NativeProcessTable, TheCommandItselfIsFoundByIdButNeverByName) {
    const std::unique_ptr<IProcessTable> table = NativeProcessTable();
    const std::optional<ProcessEntry> own = table->Find(table->OwnId());
    ASSERT_TRUE(own.has_value());
    EXPECT_TRUE(own->ours);
    EXPECT_FALSE(Lists(table->FindNamed(own->name), table->OwnId())) << own->name;
}

TEST(NativeProcessTable, AnIdNoProcessHasIsFoundNowhere) {
    const std::unique_ptr<IProcessTable> table = NativeProcessTable();
    EXPECT_FALSE(table->Find(4294967291U).has_value());
}

} // namespace
} // namespace vesperon::process
