// The Windows table with a real child whose answers the test gives in the
// system's place: whose the process is (its token, the session's list of
// processes, neither) and when it started, as found and once the wait
// holds its handle.
#include "Child.h"
#include "ProcessTableWin32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <system_error>

namespace vesperon::process {
namespace {

using namespace std::chrono_literals;

enum class Token { Ours, Others, Denied };
enum class Listed { Ours, Others, Unnamed, Missing, NoList };
enum class Start { AsFound, Later, Unreadable };

// LocalSystem, S-1-5-18: another user's.
const Sid kSystemUser = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};

// The system's calls, but for the child the answers set here.
class Answering final : public SystemWin32Processes {
public:
    explicit Answering(DWORD child) : child_(child) {}
    bool opens = true;
    Token token = Token::Ours;
    Listed listed = Listed::NoList;
    std::deque<Start> starts; // one per question, in turn; then the system's
    int listsRead = 0;

    HANDLE Open(DWORD id) override {
        if (id == child_ && !opens) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        return SystemWin32Processes::Open(id);
    }
    Sid TokenUser(HANDLE process) override {
        if (GetProcessId(process) != child_) return SystemWin32Processes::TokenUser(process);
        switch (token) {
        case Token::Ours: return SystemWin32Processes::TokenUser(GetCurrentProcess());
        case Token::Others: return kSystemUser;
        case Token::Denied: break;
        }
        return {};
    }
    std::optional<std::vector<SessionProcess>> SessionProcesses() override {
        ++listsRead;
        if (listed == Listed::NoList) return std::nullopt;
        std::vector<SessionProcess> list = SystemWin32Processes::SessionProcesses().value_or(std::vector<SessionProcess>{});
        std::erase_if(list, [this](const SessionProcess& process) { return process.id == child_; });
        if (listed == Listed::Ours) list.push_back({child_, SystemWin32Processes::TokenUser(GetCurrentProcess())});
        if (listed == Listed::Others) list.push_back({child_, kSystemUser});
        if (listed == Listed::Unnamed) list.push_back({child_, {}});
        return list;
    }
    std::optional<std::uint64_t> Started(HANDLE process) override {
        const std::optional<std::uint64_t> real = SystemWin32Processes::Started(process);
        if (GetProcessId(process) != child_ || starts.empty()) return real;
        const Start start = starts.front();
        starts.pop_front();
        if (start == Start::Unreadable) {
            SetLastError(ERROR_ACCESS_DENIED);
            return std::nullopt;
        }
        return real.value_or(0) + (start == Start::Later ? 1 : 0);
    }

private:
    DWORD child_;
};

std::optional<ProcessEntry> Named(IProcessTable& table, std::uint32_t id) {
    for (const ProcessEntry& entry : table.FindNamed("vesperon_sleeper")) {
        if (entry.id == id) return entry;
    }
    return std::nullopt;
}

// An elevated process of the same user lets a normal command open it, not
// its token: the session's list still names its user.
TEST(Win32ProcessTable, AProcessIsTheUsersWhenItRunsAsTheUserWhetherItsTokenOpensOrNot) {
    struct Case {
        const char* what;
        bool opens;
        Token token;
        Listed listed;
        bool ours;
    };
    const Case cases[] = {
        {"its token the user's", true, Token::Ours, Listed::NoList, true},
        {"its token another's", true, Token::Others, Listed::NoList, false},
        {"its token denied, listed as the user's", true, Token::Denied, Listed::Ours, true},
        {"its token denied, listed as another's", true, Token::Denied, Listed::Others, false},
        {"its token denied, listed without its user", true, Token::Denied, Listed::Unnamed, false},
        {"its token denied, not listed", true, Token::Denied, Listed::Missing, false},
        {"its token denied, no list", true, Token::Denied, Listed::NoList, false},
        {"not to be opened, listed as the user's", false, Token::Denied, Listed::Ours, true},
        {"not to be opened, listed as another's", false, Token::Denied, Listed::Others, false},
        {"not to be opened, no list", false, Token::Denied, Listed::NoList, false},
    };
    testing::Child child(20s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answering system(child.Id());
        system.opens = c.opens;
        system.token = c.token;
        system.listed = c.listed;
        const std::unique_ptr<IProcessTable> table = Win32ProcessTable(system);
        const std::optional<ProcessEntry> found = table->Find(child.Id());
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->name, "vesperon_sleeper.exe");
        EXPECT_EQ(found->ours, c.ours);
        const std::optional<ProcessEntry> named = Named(*table, child.Id());
        ASSERT_TRUE(named.has_value());
        EXPECT_EQ(named->ours, c.ours);
        // The list is read only where a token does not tell.
        EXPECT_EQ(system.listsRead > 0, c.token == Token::Denied);
    }
}

// What the system says of the child's start when it is found, then once
// the wait holds its handle: another start means the ID has gone to
// another process, and one that cannot be read is a wait that cannot be.
TEST(Win32ProcessTable, AWaitIsForTheProcessThatStartedWhenTheOneFoundDid) {
    struct Case {
        const char* what;
        Start atTheWait;
        bool waitsForIt;
    };
    const Case cases[] = {
        {"the same start", Start::AsFound, true},
        {"a later start", Start::Later, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::Child child(c.waitsForIt ? 500ms : 20s);
        Answering system(child.Id());
        system.starts = {Start::AsFound, c.atTheWait};
        const std::unique_ptr<IProcessTable> table = Win32ProcessTable(system);
        const std::optional<ProcessEntry> found = table->Find(child.Id());
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(table->WaitForOneToEnd(std::span(&*found, 1)).kind, WaitEnd::Kind::OneEnded);
        EXPECT_EQ(table->Find(child.Id()).has_value(), !c.waitsForIt);
    }
    testing::Child child(20s);
    Answering system(child.Id());
    system.starts = {Start::AsFound, Start::Unreadable};
    const std::unique_ptr<IProcessTable> table = Win32ProcessTable(system);
    const std::optional<ProcessEntry> found = table->Find(child.Id());
    ASSERT_TRUE(found.has_value());
    EXPECT_THROW(table->WaitForOneToEnd(std::span(&*found, 1)), std::system_error);
}

} // namespace
} // namespace vesperon::process
