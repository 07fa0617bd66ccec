// Processes are read from /proc; a wait is one poll on a pidfd for each
// process and a signalfd for the user's interruption, so it sleeps in the
// kernel until something happens, with no period at all.
#include "ProcessTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>

namespace vesperon::process {
namespace {

// The kernel keeps this much of a program's name (TASK_COMM_LEN less its NUL).
constexpr std::size_t kNameKept = 15;
// The flag of a kernel thread in /proc/PID/stat (PF_KTHREAD): no program.
constexpr unsigned long kKernelThread = 0x00200000UL;
// Processes watched by one wait; with more, the list is read again each
// time one of these ends, and the others are met then.
constexpr std::size_t kMostWatched = 256;

std::string ProcPath(std::uint32_t id, const char* file) {
    return "/proc/" + std::to_string(id) + "/" + file;
}

std::optional<std::string> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

struct StatLine {
    std::string name; // the kernel's copy, cut at 15 bytes
    char state = '?';
    unsigned long flags = 0;
};

// The name stands in parentheses and may hold anything, ")" and blanks
// included: the fields follow the last ")".
std::optional<StatLine> ReadStat(std::uint32_t id) {
    const std::optional<std::string> text = ReadAll(ProcPath(id, "stat"));
    if (!text) return std::nullopt;
    const std::size_t open = text->find('(');
    const std::size_t close = text->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    StatLine stat;
    stat.name = text->substr(open + 1, close - open - 1);
    std::istringstream fields(text->substr(close + 1));
    std::string skipped;
    fields >> stat.state >> skipped >> skipped >> skipped >> skipped >> skipped >> stat.flags;
    if (!fields) return std::nullopt;
    return stat;
}

bool Ended(const StatLine& stat) {
    return stat.state == 'Z' || stat.state == 'X';
}

struct Owner {
    long group = -1; // the thread group: the process a thread belongs to
    long realUser = -1;
};

std::optional<Owner> ReadOwner(std::uint32_t id) {
    std::ifstream in(ProcPath(id, "status"));
    if (!in) return std::nullopt;
    Owner owner;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "Tgid:") fields >> owner.group;
        if (key == "Uid:") fields >> owner.realUser;
    }
    if (owner.group < 0 || owner.realUser < 0) return std::nullopt;
    return owner;
}

std::string BaseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// For a name longer than the kernel keeps: the program's first argument
// or its executable file, as a launcher or a shell wrote it.
bool LongNameMatches(std::uint32_t id, std::string_view name) {
    if (const std::optional<std::string> arguments = ReadAll(ProcPath(id, "cmdline"))) {
        if (BaseName(arguments->substr(0, arguments->find('\0'))) == name) return true;
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(ProcPath(id, "exe").c_str(), target.data(), target.size());
    return length > 0 && BaseName(std::string_view(target).substr(0, static_cast<std::size_t>(length))) == name;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

// SIGINT, SIGTERM and SIGHUP held back for the wait's signalfd while the
// table lives, so one that comes between two waits (while the list is read
// again, or the waiting line is said) is met by the next; let through
// again after it, where one still pending ends the command at once.
class HeldSignals {
public:
    HeldSignals() {
        sigemptyset(&held_);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held_, signal);
        sigprocmask(SIG_BLOCK, &held_, &before_);
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
    ~HeldSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    const sigset_t& Set() const { return held_; }

private:
    sigset_t held_{};
    sigset_t before_{};
};

[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

class LinuxProcessTable final : public IProcessTable {
public:
    LinuxProcessTable() : interrupts_(signalfd(-1, &held_.Set(), SFD_CLOEXEC)), interruptsError_(errno) {}

    std::uint32_t OwnId() const override { return static_cast<std::uint32_t>(getpid()); }

    std::optional<ProcessEntry> Find(std::uint32_t id) override {
        if (id > static_cast<std::uint32_t>(INT_MAX)) return std::nullopt;
        const std::optional<StatLine> stat = ReadStat(id);
        if (!stat || Ended(*stat)) return std::nullopt;
        const std::optional<Owner> owner = ReadOwner(id);
        if (!owner || owner->group != static_cast<long>(id)) return std::nullopt;
        return ProcessEntry{id, stat->name, owner->realUser == static_cast<long>(getuid())};
    }

    std::vector<ProcessEntry> FindNamed(std::string_view name) override {
        std::vector<ProcessEntry> found;
        DIR* proc = opendir("/proc");
        if (proc == nullptr) Fail("/proc");
        const std::uint32_t own = OwnId();
        const std::string_view kept = name.substr(0, kNameKept);
        while (const dirent* entry = readdir(proc)) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(entry->d_name, &end, 10);
            if (*end != '\0' || value == 0 || value > static_cast<unsigned long>(INT_MAX) || value == own) continue;
            const auto id = static_cast<std::uint32_t>(value);
            const std::optional<StatLine> stat = ReadStat(id);
            if (!stat || Ended(*stat) || (stat->flags & kKernelThread) != 0 || stat->name != kept) continue;
            if (name.size() > kNameKept && !LongNameMatches(id, name)) continue;
            const std::optional<Owner> owner = ReadOwner(id);
            if (!owner) continue; // ended meanwhile
            found.push_back({id, std::string(name), owner->realUser == static_cast<long>(getuid())});
        }
        closedir(proc);
        return found;
    }

    WaitEnd WaitForOneToEnd(std::span<const ProcessEntry> processes) override {
        if (interrupts_.Get() < 0) {
            errno = interruptsError_;
            Fail("signalfd");
        }
        std::vector<FileDescriptor> watched;
        std::vector<pollfd> polled{{interrupts_.Get(), POLLIN, 0}};
        for (const ProcessEntry& process : processes.first(std::min(processes.size(), kMostWatched))) {
            const long fd = syscall(SYS_pidfd_open, static_cast<pid_t>(process.id), 0U);
            if (fd < 0 && errno == ESRCH) return {};
            if (fd < 0) Fail("pidfd_open");
            watched.emplace_back(static_cast<int>(fd));
            // From here the pidfd follows one process, whatever becomes of
            // its ID; if the ID already names another program, the one
            // looked for has ended.
            const std::optional<ProcessEntry> now = Find(process.id);
            if (!now || now->name != std::string_view(process.name).substr(0, kNameKept)) return {};
            polled.push_back({static_cast<int>(fd), POLLIN, 0});
        }
        while (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno != EINTR) Fail("poll");
        }
        if (polled.front().revents == 0) return {};
        signalfd_siginfo interrupt{};
        if (read(interrupts_.Get(), &interrupt, sizeof(interrupt)) != static_cast<ssize_t>(sizeof(interrupt))) {
            Fail("signalfd");
        }
        return {WaitEnd::Kind::Interrupted, static_cast<int>(interrupt.ssi_signo)};
    }

private:
    HeldSignals held_;
    FileDescriptor interrupts_;
    int interruptsError_;
};

} // namespace

std::unique_ptr<IProcessTable> NativeProcessTable() {
    return std::make_unique<LinuxProcessTable>();
}

} // namespace vesperon::process
