// Processes are read from /proc; a wait is one poll on a pidfd for each
// process and a signalfd for the user's interruption, so it sleeps in the
// kernel until something happens, with no period at all.
#include "HeldSignalsLinux.h"
#include "ProcFilesLinux.h"
#include "ProcessTableLinux.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace vesperon::process {
namespace {

using proc::DirCloser;
using proc::Fail;
using proc::FileDescriptor;
using proc::kKernelThread;
using proc::kNameKept;

// Processes watched by one wait; with more, the list is read again each
// time one of these ends, and the others are met then.
constexpr std::size_t kMostWatched = 256;

class ProcTable final : public IProcessTable {
public:
    ProcTable(std::unique_ptr<IProcFiles> owned, IProcFiles& files)
        : owned_(std::move(owned)), files_(files), interrupts_(signalfd(-1, &held_.Set(), SFD_CLOEXEC)),
          interruptsError_(errno) {}

    std::uint32_t OwnId() const override { return static_cast<std::uint32_t>(getpid()); }

    std::optional<ProcessEntry> Find(std::uint32_t id) override {
        if (id > static_cast<std::uint32_t>(INT_MAX)) return std::nullopt;
        const std::optional<proc::StatLine> stat = proc::ReadStat(files_, id);
        if (!stat || !proc::Running(*stat)) return std::nullopt;
        const std::optional<proc::Owner> owner = proc::ReadOwner(files_, id);
        if (!owner || owner->group != static_cast<long>(id)) return std::nullopt;
        return ProcessEntry{id, stat->name, owner->realUser == static_cast<long>(getuid()), stat->started};
    }

    std::vector<ProcessEntry> FindNamed(std::string_view name) override {
        std::vector<ProcessEntry> found;
        const std::unique_ptr<DIR, DirCloser> folder(opendir("/proc"));
        if (!folder) Fail("/proc");
        const std::uint32_t own = OwnId();
        const std::string_view kept = name.substr(0, kNameKept);
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(folder.get());
            if (entry == nullptr && errno != 0) Fail("/proc");
            if (entry == nullptr) break;
            char* end = nullptr;
            const unsigned long value = std::strtoul(entry->d_name, &end, 10);
            if (*end != '\0' || value == 0 || value > static_cast<unsigned long>(INT_MAX) || value == own) continue;
            const auto id = static_cast<std::uint32_t>(value);
            const std::optional<proc::StatLine> stat = proc::ReadStat(files_, id);
            if (!stat || !proc::Running(*stat) || (stat->flags & kKernelThread) != 0 || stat->name != kept) continue;
            if (name.size() > kNameKept && !proc::LongNameMatches(files_, id, *stat, name)) continue;
            const std::optional<proc::Owner> owner = proc::ReadOwner(files_, id);
            if (!owner) continue; // ended meanwhile
            found.push_back({id, std::string(name), owner->realUser == static_cast<long>(getuid()), stat->started});
        }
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
            // its ID; if the ID already names another process (one that
            // started at another moment, or of another name), the one
            // looked for has ended. A pidfd is readable once every thread
            // of its process has ended, its first one's end is not enough.
            const std::optional<ProcessEntry> now = Find(process.id);
            if (!now || now->started != process.started ||
                now->name != std::string_view(process.name).substr(0, kNameKept)) {
                return {};
            }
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
    std::unique_ptr<IProcFiles> owned_; // the system's, when none is given
    IProcFiles& files_;
    HeldSignals held_;
    FileDescriptor interrupts_;
    int interruptsError_;
};

} // namespace

std::unique_ptr<IProcessTable> LinuxProcessTable(IProcFiles& files) {
    return std::make_unique<ProcTable>(nullptr, files);
}

std::unique_ptr<IProcessTable> NativeProcessTable() {
    auto files = std::make_unique<SystemProcFiles>();
    IProcFiles& used = *files;
    return std::make_unique<ProcTable>(std::move(files), used);
}

} // namespace vesperon::process
