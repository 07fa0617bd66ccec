// The wait's logic over a fake table of processes: what is refused before
// any wait (and then nothing is said or waited for), the line said while
// waiting, and a name's wait, which reads the list again each time one
// ends and is over only when none of the user's is left.
#include "ExitWait.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <system_error>

namespace vesperon::process {
namespace {

// The ID OwnId reports, so a command that names 100 is refused as this command itself.
constexpr std::uint32_t kOwnId = 100;

// Find answers from byId and FindNamed from the queued lists. Each wait is recorded with the
// processes it was given, then answers end or throws when failWait is set.
class FakeTable final : public IProcessTable {
public:
    std::map<std::uint32_t, ProcessEntry> byId;
    // What FindNamed gives, one list per call; the last stays.
    std::deque<std::vector<ProcessEntry>> named{{}};
    // Every name FindNamed was asked, so a test can count how often the list was read.
    std::vector<std::string> namesAsked;
    // The processes handed to each WaitForOneToEnd, in order.
    std::vector<std::vector<ProcessEntry>> waits;
    // What every wait answers; value-initialized unless a test sets it.
    WaitEnd end{};
    // When set, every wait throws a system_error, as a pidfd_open the system does not support
    // would.
    bool failWait = false;

    std::uint32_t OwnId() const override { return kOwnId; }
    std::optional<ProcessEntry> Find(std::uint32_t id) override {
        const auto found = byId.find(id);
        if (found == byId.end()) return std::nullopt;
        return found->second;
    }
    std::vector<ProcessEntry> FindNamed(std::string_view name) override {
        namesAsked.emplace_back(name);
        // The front is copied and dropped only while another list stays behind, so the last one
        // answers every later call: {{a},{b}} gives a, then b, then b again.
        std::vector<ProcessEntry> list = named.front();
        if (named.size() > 1) named.pop_front();
        return list;
    }
    WaitEnd WaitForOneToEnd(std::span<const ProcessEntry> processes) override {
        waits.emplace_back(processes.begin(), processes.end());
        if (failWait) throw std::system_error(std::make_error_code(std::errc::function_not_supported), "pidfd_open");
        return end;
    }
};

// A shutdown after the process with this ID ends, with the usual delay unless a test gives
// another.
cli::AfterExit ById(std::uint32_t id, cli::Delay delay = cli::kAfterExitDelay) {
    return {cli::ProcessId{id}, {Action::Shutdown, delay}};
}
// A restart after every process of the user's with this name has ended.
cli::AfterExit ByName(std::string name) {
    return {cli::ProcessName{std::move(name)}, {Action::Restart, cli::kAfterExitDelay}};
}

struct Said {
    Waited waited;
    std::vector<std::string> said;
};

// Runs WaitForExit with a fixed line for what comes after, and collects each line it says.
Said WaitIn(FakeTable& table, const cli::AfterExit& command) {
    Said run;
    run.waited = WaitForExit(command, "Shutdown in 0:1:0", table,
                             [&run](std::string_view line) { run.said.emplace_back(line); });
    return run;
}

// A refusal carries only its sentence, with 0 in the last field.
Waited Refusal(std::string reason) {
    return {Waited::Kind::Refused, std::move(reason), 0};
}

TEST(ExitWait, RefusesBeforeWaitingAndSaysNothing) {
    struct Case {
        const char* what;
        cli::AfterExit command;
        Waited expected;
    };
    const std::vector<Case> cases = {
        {"its own ID", ById(kOwnId), Refusal("Process 100 is this command itself")},
        {"an ID nobody has", ById(4242), Refusal("No process with the ID 4242 is running")},
        {"another user's", ById(1),
         Refusal("Process 1 (systemd) is another user's: only your own processes can be waited for")},
        {"another user's, without its name", ById(4),
         Refusal("Process 4 is another user's: only your own processes can be waited for")},
        {"a name nobody has", ByName("blender"), Refusal("No process named 'blender' is running")},
        {"a name only others have", ByName("sshd"),
         Refusal("No process of yours named 'sshd' is running (only another user's: 7, 8, 9, 10, ...), and only "
                 "your own can be waited for")},
        {"no delay at all", ById(4243, cli::Delay{0, 0, 0}), Refusal("The delay must be at least one second.")},
        {"a delay longer than a timer holds", ById(4243, cli::Delay{1193, 2, 48}),
         Refusal("The delay must not be longer than 1193 hours, 2 minutes and 47 seconds.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTable table;
        // ID 1 is another user's with a name, 4 is another user's with an empty name, and 4243 is
        // the user's own, so in the delay cases only the delay can refuse.
        table.byId = {{1, {1, "systemd", false}}, {4, {4, "", false}}, {4243, {4243, "make", true}}};
        // Only this case fills FindNamed's answer; every other case reads the empty list. Of the
        // five entries, the refusal lists four, then "...".
        if (c.what == std::string("a name only others have")) {
            table.named = {{{7, "sshd", false}, {8, "sshd", false}, {9, "sshd", false}, {10, "sshd", false},
                            {11, "sshd", false}}};
        }
        const Said run = WaitIn(table, c.command);
        EXPECT_EQ(run.waited, c.expected);
        EXPECT_TRUE(run.said.empty());
        // A refusal comes before any wait.
        EXPECT_TRUE(table.waits.empty());
    }
}

TEST(ExitWait, AnIdIsWaitedForOnceAndTheLineSaysWhatComesAfter) {
    FakeTable table;
    table.byId = {{4242, {4242, "blender", true}}};
    const Said run = WaitIn(table, ById(4242));
    // A value-initialized Waited is what a wait that was not refused returns.
    EXPECT_EQ(run.waited, Waited{});
    EXPECT_EQ(run.said, std::vector<std::string>{"Waiting for 4242 (blender) to end; then Shutdown in 0:1:0"});
    ASSERT_EQ(table.waits.size(), 1U);
    EXPECT_EQ(table.waits[0], std::vector<ProcessEntry>{table.byId[4242]});
}

// A program may call itself anything: the line stays one line, and
// nothing in the name can act on the terminal or turn the text around.
TEST(ExitWait, AProcessNameReachesTheTerminalWithoutControlCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"x\x1b]0;owned\a\ny", "x?]0;owned??y"},       // C0: a terminal title, a line break
        {"a\xc2\x9b" "2Jb", "a?2Jb"},                   // C1: the one-byte CSI, as UTF-8
        {"gpj.\xe2\x80\xae" "exe", "gpj.?exe"},          // a right-to-left override
        {"half\xc3", "half\\xC3"},                      // not UTF-8
    };
    for (const auto& [name, shown] : cases) {
        FakeTable table;
        table.byId = {{4242, {4242, name, true}}};
        const Said run = WaitIn(table, ById(4242));
        EXPECT_EQ(run.said, std::vector<std::string>{"Waiting for 4242 (" + std::string(shown) +
                                                     ") to end; then Shutdown in 0:1:0"});
    }
}

TEST(ExitWait, ANameIsWaitedForUntilNoneOfTheUsersIsLeftThoseStartedMeanwhileIncluded) {
    FakeTable table;
    const ProcessEntry first{4242, "blender", true};
    const ProcessEntry others{4300, "blender", false};
    const ProcessEntry second{4250, "blender", true};
    const ProcessEntry later{4400, "blender", true};
    // Four readings: 4242 and 4250 are the user's; after one ends, 4250 and the newly started
    // 4400; then 4400 alone; then only another user's 4300, which ends the wait. Each wait gets
    // only the user's, and the line is said once, with the first reading's IDs.
    table.named = {{first, others, second}, {second, others, later}, {later}, {others}};
    const Said run = WaitIn(table, ByName("blender"));
    EXPECT_EQ(run.waited, Waited{});
    EXPECT_EQ(run.said, std::vector<std::string>{"Waiting for blender (4242, 4250) to end; then Shutdown in 0:1:0"});
    const std::vector<std::vector<ProcessEntry>> waits = {{first, second}, {second, later}, {later}};
    EXPECT_EQ(table.waits, waits);
    // Read four times: once before each of the three waits and once more to find none left.
    EXPECT_EQ(table.namesAsked, std::vector<std::string>(4, "blender"));
}

TEST(ExitWait, AnInterruptedWaitArmsNothingAndSaysSo) {
    FakeTable table;
    table.byId = {{4242, {4242, "blender", true}}};
    // Every wait now answers interrupted, and the 2 is carried into the result.
    table.end = {WaitEnd::Kind::Interrupted, 2};
    EXPECT_EQ(WaitIn(table, ById(4242)).waited,
              (Waited{Waited::Kind::Interrupted, "Stopped waiting: nothing is armed", 2}));
    // The same table, now asked by name; the wait by ID left namesAsked empty, since it never
    // reads names.
    table.named = {{{4242, "blender", true}}};
    EXPECT_EQ(WaitIn(table, ByName("blender")).waited.kind, Waited::Kind::Interrupted);
    EXPECT_EQ(table.namesAsked.size(), 1U); // not read again after the interruption
}

TEST(ExitWait, ASystemThatCannotWaitIsARefusal) {
    FakeTable table;
    table.byId = {{4242, {4242, "blender", true}}};
    // The thrown error's own text must follow the refusal's prefix.
    table.failWait = true;
    const Waited waited = WaitIn(table, ById(4242)).waited;
    EXPECT_EQ(waited.kind, Waited::Kind::Refused);
    EXPECT_TRUE(waited.reason.starts_with("Cannot wait for the process: pidfd_open: ")) << waited.reason;
}

} // namespace
} // namespace vesperon::process
