// The counters come from /proc: /proc/net/dev for the interfaces' bytes
// (as this process's network namespace sees them) and the first line of
// /proc/stat for the processors' time. A pause is one poll on a signalfd,
// timed out at the end of the period: the process sleeps in the kernel
// between two readings and wakes at once for the user's interruption.
#include "ActivityCounters.h"
#include "HeldSignalsLinux.h"
#include "ProcFilesLinux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>

namespace vesperon::process {
namespace {

// /proc/net/dev's columns: after the interface's name, 8 received, then 8 sent.
constexpr std::size_t kSentColumn = 8;
constexpr std::string_view kLoopback = "lo";
// More than either file holds on any machine: a reading never grows memory.
constexpr std::size_t kMostRead = 1 << 20;

using proc::Fail;
using proc::FileDescriptor;

std::string ReadFile(const char* path) {
    const FileDescriptor file(open(path, O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) Fail(path);
    std::string text;
    char buffer[4096];
    while (text.size() < kMostRead) {
        const ssize_t got = read(file.Get(), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Fail(path);
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

std::string_view NextWord(std::string_view& rest) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const std::size_t end = rest.find(' ');
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return word;
}

std::uint64_t Number(std::string_view word) {
    std::uint64_t value = 0;
    std::from_chars(word.data(), word.data() + word.size(), value);
    return value;
}

std::uint64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000U + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000U;
}

ActivityReading NetworkReading() {
    ActivityReading reading;
    const std::string text = ReadFile("/proc/net/dev");
    reading.atMs = NowMs();
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // The two heading lines have their colon-less "|" columns instead.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = line.substr(0, colon);
        name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
        if (name == kLoopback) continue;
        line.remove_prefix(colon + 1);
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
        for (std::size_t column = 0; column <= kSentColumn; ++column) {
            const std::uint64_t value = Number(NextWord(line));
            if (column == 0) received = value;
            if (column == kSentColumn) sent = value;
        }
        reading.counters.push_back({std::string(name) + " received", received});
        reading.counters.push_back({std::string(name) + " sent", sent});
    }
    return reading;
}

// cpu  user nice system idle iowait irq softirq steal guest guest_nice
// (guest time is counted in user already). Waiting for the disk is idle.
ActivityReading ProcessorReading() {
    const std::string text = ReadFile("/proc/stat");
    ActivityReading reading;
    reading.atMs = NowMs();
    std::string_view line = std::string_view(text).substr(0, text.find('\n'));
    if (NextWord(line) != "cpu") {
        errno = EPROTO;
        Fail("/proc/stat");
    }
    std::uint64_t busy = 0;
    std::uint64_t idle = 0;
    for (int column = 0; column < 8; ++column) {
        const std::uint64_t value = Number(NextWord(line));
        (column == 3 || column == 4 ? idle : busy) += value;
    }
    reading.counters = {{std::string(kBusyCounter), busy}, {std::string(kIdleCounter), idle}};
    return reading;
}

class LinuxActivityCounters final : public IActivityCounters {
public:
    LinuxActivityCounters() : interrupts_(signalfd(-1, &held_.Set(), SFD_CLOEXEC)), interruptsError_(errno) {}

    ActivityReading Read(cli::Activity activity) override {
        return activity == cli::Activity::Network ? NetworkReading() : ProcessorReading();
    }

    PauseEnd Pause(std::chrono::milliseconds period) override {
        if (interrupts_.Get() < 0) {
            errno = interruptsError_;
            Fail("signalfd");
        }
        const std::uint64_t until = NowMs() + static_cast<std::uint64_t>(period.count());
        pollfd polled{interrupts_.Get(), POLLIN, 0};
        while (true) {
            const std::uint64_t now = NowMs();
            if (now >= until) return {};
            const int ready = poll(&polled, 1, static_cast<int>(until - now));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) Fail("poll");
            if (ready == 0) return {};
            signalfd_siginfo interrupt{};
            if (read(interrupts_.Get(), &interrupt, sizeof(interrupt)) != static_cast<ssize_t>(sizeof(interrupt))) {
                Fail("signalfd");
            }
            return {true, static_cast<int>(interrupt.ssi_signo)};
        }
    }

private:
    HeldSignals held_;
    FileDescriptor interrupts_;
    int interruptsError_;
};

} // namespace

std::unique_ptr<IActivityCounters> NativeActivityCounters() {
    return std::make_unique<LinuxActivityCounters>();
}

} // namespace vesperon::process
