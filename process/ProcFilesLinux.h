#pragma once

#include "ProcessTableLinux.h"

#include <dirent.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// What the Linux table reads of a process in /proc. A process that has
// ended, or ends while its files are read, is none: only a /proc that
// cannot be read at all raises std::system_error.
namespace vesperon::process::proc {

// The kernel keeps this much of a program's name (TASK_COMM_LEN less its NUL).
inline constexpr std::size_t kNameKept = 15;
// The flag of a kernel thread in /proc/PID/stat (PF_KTHREAD): no program.
inline constexpr unsigned long kKernelThread = 0x00200000UL;

[[noreturn]] void Fail(const char* what); // with errno

// The owner of a folder stream.
struct DirCloser {
    void operator()(DIR* folder) const;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor();
    int Get() const { return fd_; }

private:
    int fd_;
};

struct StatLine {
    std::string name; // the kernel's copy, cut at 15 bytes
    char state = '?';  // of its first thread
    unsigned long flags = 0;
    long threads = 0;
    std::uint64_t started = 0; // clock ticks after boot
};

// /proc/PID/stat.
std::optional<StatLine> ReadStat(IProcFiles& files, std::uint32_t id);

// A process runs while any of its threads runs.
bool Running(const StatLine& stat);

struct Owner {
    long group = -1; // the thread group: the process a thread belongs to
    long realUser = -1;
};

// /proc/PID/status.
std::optional<Owner> ReadOwner(IProcFiles& files, std::uint32_t id);

// For a name longer than the kernel keeps: the program's first argument
// or its executable file, as a launcher or a shell wrote it.
bool LongNameMatches(IProcFiles& files, std::uint32_t id, const StatLine& stat, std::string_view name);

} // namespace vesperon::process::proc
