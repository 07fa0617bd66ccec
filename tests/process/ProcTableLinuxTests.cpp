// The Linux table with real processes where /proc is read while they end:
// a child ended and reaped between the opening of one of its files and
// its reading (the moment its parent collects it), a /proc that fails in
// other ways, and a job whose main thread has left while another works.
#include "Child.h"
#include "ProcessTableLinux.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace vesperon::process {
namespace {

using namespace std::chrono_literals;

bool Lists(const std::vector<ProcessEntry>& found, std::uint32_t id) {
    return std::ranges::any_of(found, [id](const ProcessEntry& entry) { return entry.id == id; });
}

std::string PathOf(std::uint32_t id, const char* file) {
    return "/proc/" + std::to_string(id) + "/" + file;
}

// The system's calls, but once armed, the child is ended and reaped the
// first time the table reads `file` of it: after the opening, before the
// reading, which the kernel then fails with ESRCH.
class ReapedWhileRead final : public SystemProcFiles {
public:
    ReapedWhileRead(testing::Child& child, const char* file) : child_(child), path_(PathOf(child.Id(), file)) {}
    bool armed = false;
    bool reaped = false;
    int readError = 0; // what the read after the reaping met

    int Open(const std::string& path) override {
        const int fd = SystemProcFiles::Open(path);
        if (armed && !reaped && path == path_) victim_ = fd;
        return fd;
    }
    ssize_t Read(int fd, char* buffer, std::size_t size) override {
        if (fd != victim_ || reaped) return SystemProcFiles::Read(fd, buffer, size);
        kill(static_cast<pid_t>(child_.Id()), SIGKILL);
        child_.Collect();
        reaped = true;
        const ssize_t got = SystemProcFiles::Read(fd, buffer, size);
        readError = got < 0 ? errno : 0;
        return got;
    }

private:
    testing::Child& child_;
    std::string path_;
    int victim_ = -1;
};

enum class Asked { ById, ByName, Wait };

TEST(LinuxProcessTable, AProcessReapedWhileItsFileIsReadHasEnded) {
    struct Case {
        const char* file;
        Asked asked;
    };
    const Case cases[] = {
        {"stat", Asked::ById},   {"status", Asked::ById},    {"stat", Asked::ByName}, {"cmdline", Asked::ByName},
        {"status", Asked::ByName}, {"stat", Asked::Wait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(static_cast<int>(c.asked)));
        testing::Child child(20s);
        ReapedWhileRead files(child, c.file);
        const std::unique_ptr<IProcessTable> table = LinuxProcessTable(files);
        const std::optional<ProcessEntry> found = table->Find(child.Id());
        ASSERT_TRUE(found.has_value());
        files.armed = true;
        switch (c.asked) {
        case Asked::ById: EXPECT_FALSE(table->Find(child.Id()).has_value()); break;
        case Asked::ByName: EXPECT_FALSE(Lists(table->FindNamed("vesperon_sleeper"), child.Id())); break;
        case Asked::Wait:
            EXPECT_EQ(table->WaitForOneToEnd(std::span(&*found, 1)).kind, WaitEnd::Kind::OneEnded);
            break;
        }
        EXPECT_TRUE(files.reaped);
        EXPECT_EQ(files.readError, ESRCH); // the race did happen
    }
}

// The system's calls, but the child's stat fails with `error`, at its
// opening or at its reading.
class FailingStat final : public SystemProcFiles {
public:
    FailingStat(std::uint32_t id, bool atOpening, int error)
        : path_(PathOf(id, "stat")), atOpening_(atOpening), error_(error) {}
    int Open(const std::string& path) override {
        const int fd = SystemProcFiles::Open(path);
        if (path != path_) return fd;
        if (atOpening_) {
            if (fd >= 0) close(fd);
            errno = error_;
            return -1;
        }
        failing_ = fd;
        return fd;
    }
    ssize_t Read(int fd, char* buffer, std::size_t size) override {
        if (fd != failing_) return SystemProcFiles::Read(fd, buffer, size);
        errno = error_;
        return -1;
    }

private:
    std::string path_;
    bool atOpening_;
    int error_;
    int failing_ = -1;
};

// A process that has ended or that this user may not look into is not
// there; only a /proc that cannot be read at all is a failure to wait.
TEST(LinuxProcessTable, OnlyAProcThatCannotBeReadAtAllIsAFailure) {
    struct Case {
        const char* what;
        bool atOpening;
        int error;
        bool fails;
    };
    const Case cases[] = {
        {"reaped before the opening", true, ENOENT, false},
        {"reaped before the reading", false, ESRCH, false},
        {"hidden from this user", true, EACCES, false},
        {"no descriptor left", true, EMFILE, true},
        {"a failing read", false, EIO, true},
    };
    testing::Child child(20s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FailingStat files(child.Id(), c.atOpening, c.error);
        const std::unique_ptr<IProcessTable> table = LinuxProcessTable(files);
        if (c.fails) {
            try {
                table->Find(child.Id());
                ADD_FAILURE() << "no failure";
            } catch (const std::system_error& failure) {
                EXPECT_EQ(failure.code().value(), c.error);
                EXPECT_NE(std::string(failure.what()).find(PathOf(child.Id(), "stat")), std::string::npos);
            }
            EXPECT_THROW(table->FindNamed("vesperon_sleeper"), std::system_error);
        } else {
            EXPECT_FALSE(table->Find(child.Id()).has_value());
            EXPECT_FALSE(Lists(table->FindNamed("vesperon_sleeper"), child.Id()));
        }
    }
}

// The sleeper whose first thread leaves at once while a second runs until
// its standard input, a pipe held here, ends.
class LeaderLeaves {
public:
    LeaderLeaves() {
        int ends[2] = {-1, -1};
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
        input_ = ends[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
        std::string path = VESPERON_SLEEPER;
        std::string ms = "0";
        std::string mode = "--leader-leaves";
        char* const arguments[] = {path.data(), ms.data(), mode.data(), nullptr};
        const int failed = posix_spawn(&pid_, path.c_str(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[0]);
        if (failed != 0) throw std::system_error(failed, std::generic_category(), "posix_spawn");
    }
    LeaderLeaves(const LeaderLeaves&) = delete;
    LeaderLeaves& operator=(const LeaderLeaves&) = delete;
    ~LeaderLeaves() {
        LetEnd();
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    std::uint32_t Id() const { return static_cast<std::uint32_t>(pid_); }
    void LetEnd() {
        if (input_ >= 0) close(std::exchange(input_, -1));
    }
    // Its first thread is a zombie (the process itself is not collected
    // here before the end, so its files stay readable).
    bool LeaderHasLeft() const {
        std::ifstream stat(PathOf(Id(), "stat"));
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        return close != std::string::npos && line.compare(close, 3, ") Z") == 0;
    }
    bool Ended() const {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
    }

private:
    pid_t pid_ = 0;
    int input_ = -1;
};

TEST(LinuxProcessTable, AJobRunsWhileAnyOfItsThreadsRunsItsFirstOneEndedOrNot) {
    const std::unique_ptr<IProcessTable> table = NativeProcessTable();
    LeaderLeaves job;
    for (int i = 0; i < 3000 && !job.LeaderHasLeft(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(job.LeaderHasLeft());

    const std::optional<ProcessEntry> found = table->Find(job.Id());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, "vesperon_sleepe");
    EXPECT_TRUE(found->ours);
    EXPECT_TRUE(Lists(table->FindNamed("vesperon_sleeper"), job.Id()));

    // The wait comes back once the last thread has ended, not before.
    std::atomic<bool> letEnd = false;
    std::thread ender([&] {
        std::this_thread::sleep_for(300ms);
        letEnd = true;
        job.LetEnd();
    });
    EXPECT_EQ(table->WaitForOneToEnd(std::span(&*found, 1)).kind, WaitEnd::Kind::OneEnded);
    EXPECT_TRUE(letEnd);
    ender.join();
    EXPECT_TRUE(job.Ended());
    EXPECT_FALSE(table->Find(job.Id()).has_value());
    EXPECT_FALSE(Lists(table->FindNamed("vesperon_sleeper"), job.Id()));
}

} // namespace
} // namespace vesperon::process
