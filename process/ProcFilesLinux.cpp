#include "ProcFilesLinux.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <memory>
#include <sstream>
#include <system_error>
#include <vector>

namespace vesperon::process {

int SystemProcFiles::Open(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

ssize_t SystemProcFiles::Read(int fd, char* buffer, std::size_t size) {
    return read(fd, buffer, size);
}

namespace proc {
namespace {

// The fields of /proc/PID/stat read here, counted from the state (field 3).
constexpr std::size_t kStateField = 0;
constexpr std::size_t kFlagsField = 6;    // field 9
constexpr std::size_t kThreadsField = 17; // field 20, num_threads
constexpr std::size_t kStartedField = 19; // field 22, starttime
constexpr std::size_t kStatFieldsRead = kStartedField + 1;

std::string ProcPath(std::uint32_t id, const char* file) {
    return "/proc/" + std::to_string(id) + "/" + file;
}

// A process's file cannot be opened once the process has been reaped
// (ENOENT), nor read when it is reaped after the opening (ESRCH); one the
// system does not let this user look into (EACCES, EPERM: /proc mounted
// with hidepid) is not this user's. Any other failure means that /proc
// itself cannot be read.
bool EndedOrHidden(int error) {
    return error == ENOENT || error == ESRCH || error == EACCES || error == EPERM;
}

// The whole file, or none for a process that has ended or is hidden. Read
// with the system calls, not a stream: libstdc++'s file buffer throws on
// a failed read, whatever the stream's exception mask.
std::optional<std::string> ReadAll(IProcFiles& files, const std::string& path) {
    int opened = -1;
    do {
        opened = files.Open(path);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0 && EndedOrHidden(errno)) return std::nullopt;
    if (opened < 0) Fail(path.c_str());
    const FileDescriptor file(opened);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = files.Read(file.Get(), buffer, sizeof(buffer));
        if (got == 0) return text;
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (EndedOrHidden(errno)) {
            return std::nullopt;
        } else if (errno != EINTR) {
            Fail(path.c_str());
        }
    }
}

template <typename Number>
std::optional<Number> NumberIn(std::string_view text) {
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

std::string BaseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The program's command line and executable are gone with the first
// thread's memory once it has ended: another thread of the process still
// shows them. Its folder, or the process's own while its first one runs.
std::string LivingThreadFolder(std::uint32_t id, const StatLine& stat) {
    const std::string folder = "/proc/" + std::to_string(id);
    if (stat.state != 'Z' && stat.state != 'X') return folder;
    const std::unique_ptr<DIR, DirCloser> threads(opendir((folder + "/task").c_str()));
    if (!threads) return folder;
    while (const dirent* thread = readdir(threads.get())) {
        const std::string tid = thread->d_name;
        if (tid != "." && tid != ".." && tid != std::to_string(id)) return folder + "/task/" + tid;
    }
    return folder;
}

} // namespace

void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void DirCloser::operator()(DIR* folder) const {
    closedir(folder);
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
}

// The name stands in parentheses and may hold anything, ")" and blanks
// included: the fields follow the last ")".
std::optional<StatLine> ReadStat(IProcFiles& files, std::uint32_t id) {
    const std::optional<std::string> text = ReadAll(files, ProcPath(id, "stat"));
    if (!text) return std::nullopt;
    const std::size_t open = text->find('(');
    const std::size_t close = text->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    std::istringstream rest(text->substr(close + 1));
    std::vector<std::string> fields(kStatFieldsRead);
    for (std::string& field : fields) rest >> field;
    if (!rest || fields[kStateField].size() != 1) return std::nullopt;
    const auto flags = NumberIn<unsigned long>(fields[kFlagsField]);
    const auto threads = NumberIn<long>(fields[kThreadsField]);
    const auto started = NumberIn<std::uint64_t>(fields[kStartedField]);
    if (!flags || !threads || !started) return std::nullopt;
    return StatLine{text->substr(open + 1, close - open - 1), fields[kStateField][0], *flags, *threads, *started};
}

// A program whose main thread has called pthread_exit shows that thread as
// a zombie while the others work, and counts them all; once the last has
// ended the count is one.
bool Running(const StatLine& stat) {
    return (stat.state != 'Z' && stat.state != 'X') || stat.threads > 1;
}

std::optional<Owner> ReadOwner(IProcFiles& files, std::uint32_t id) {
    const std::optional<std::string> text = ReadAll(files, ProcPath(id, "status"));
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    Owner owner;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "Tgid:") fields >> owner.group;
        if (key == "Uid:") fields >> owner.realUser;
    }
    if (owner.group < 0 || owner.realUser < 0) return std::nullopt;
    return owner;
}

bool LongNameMatches(IProcFiles& files, std::uint32_t id, const StatLine& stat, std::string_view name) {
    const std::string folder = LivingThreadFolder(id, stat);
    if (const std::optional<std::string> arguments = ReadAll(files, folder + "/cmdline")) {
        if (BaseName(arguments->substr(0, arguments->find('\0'))) == name) return true;
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink((folder + "/exe").c_str(), target.data(), target.size());
    return length > 0 && BaseName(std::string_view(target).substr(0, static_cast<std::size_t>(length))) == name;
}

} // namespace proc
} // namespace vesperon::process
