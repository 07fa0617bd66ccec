#include "ProgramLaunch.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace vesperon::qt {
namespace {

// The variables that place the program in its desktop session. Prefixes end in "_".
constexpr std::array<std::string_view, 27> kHanded = {
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE", "XDG_SESSION_ID",
    "XDG_SESSION_DESKTOP", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "XDG_SEAT", "XDG_VTNR", "XDG_DATA_DIRS",
    "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "DBUS_SESSION_BUS_ADDRESS",
    // The system bus the power request goes to, where the session names one.
    "DBUS_SYSTEM_BUS_ADDRESS", "HOME", "USER", "LOGNAME", "PATH", "SHELL", "LANG", "LANGUAGE", "LC_",
    // Accessibility, which the user turns on for the whole session.
    "AT_SPI_BUS_ADDRESS"};

// This executable under its own name; /proc/self/exe when its file has
// gone (an upgrade replaced it), whose name the process table shows as "exe".
std::string OwnExecutable() {
    std::array<char, 4096> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return "/proc/self/exe";
    std::string own(path.data(), static_cast<std::size_t>(length));
    if (own.ends_with(" (deleted)") || access(own.c_str(), X_OK) != 0) return "/proc/self/exe";
    return own;
}

// The start a login gives: every CPU, the usual umask.
constexpr mode_t kLoginUmask = 022;

} // namespace

bool HandedToProgram(const std::string& variable) {
    for (const std::string_view name : kHanded) {
        if (name.ends_with('_') ? variable.starts_with(name) : variable == name) return true;
    }
    return false;
}

int LaunchProgram(pid_t& child) {
    std::vector<std::string> kept;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string_view::npos && HandedToProgram(std::string(text.substr(0, equals)))) {
            kept.emplace_back(text);
        }
    }
    std::vector<char*> environment;
    for (std::string& entry : kept) environment.push_back(entry.data());
    environment.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
    posix_spawn_file_actions_addchdir_np(&files, "/");
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    // As a launcher starts it, whatever this command's caller ignores.
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM}) sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes,
                             static_cast<short>(POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

    // The umask and the affinity are inherited through the spawn: set for
    // it, and put back for this command.
    const mode_t callersUmask = umask(kLoginUmask);
    cpu_set_t callersCpus;
    const bool hadCpus = sched_getaffinity(0, sizeof(callersCpus), &callersCpus) == 0;
    cpu_set_t everyCpu;
    CPU_ZERO(&everyCpu);
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &everyCpu);
    sched_setaffinity(0, sizeof(everyCpu), &everyCpu); // the kernel keeps those that exist

    const std::string path = OwnExecutable();
    char name[] = "vesperon";
    char* const arguments[] = {name, nullptr};
    const int failed = posix_spawn(&child, path.c_str(), &files, &attributes, arguments, environment.data());

    umask(callersUmask);
    if (hadCpus) sched_setaffinity(0, sizeof(callersCpus), &callersCpus);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return failed;
}

} // namespace vesperon::qt
