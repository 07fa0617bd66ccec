#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The system's processes, as far as waiting for one to end needs them:
// find them by ID or by name, and sleep until one of them ends. One
// binding per system (pidfds and /proc on Linux; process handles and a
// Toolhelp snapshot on Windows); the wait's own logic (ExitWait.h) is
// written once over this interface.
namespace vesperon::process {

struct ProcessEntry {
    std::uint32_t id = 0;
    std::string name; // as the system lists it: blender, Steam.exe
    bool ours = false; // started by the user this command runs as
    // When it started, in the system's own count (Linux: clock ticks since
    // boot; Windows: its creation time); 0 where it cannot be read. Two
    // processes that have had the same ID differ in it.
    std::uint64_t started = 0;
    friend bool operator==(const ProcessEntry&, const ProcessEntry&) = default;
};

// Why a wait came back.
struct WaitEnd {
    enum class Kind { OneEnded, Interrupted };
    Kind kind = Kind::OneEnded;
    int signal = 0; // what interrupted it, where the system names it (Linux: the signal)
};

class IProcessTable {
public:
    virtual ~IProcessTable() = default;
    // This command's own process.
    virtual std::uint32_t OwnId() const = 0;
    // The running process with this ID; none for an ID that is free, a
    // process that has ended, or a thread. A process runs while any of its
    // threads runs, its first one ended or not.
    virtual std::optional<ProcessEntry> Find(std::uint32_t id) = 0;
    // Every running process of this name, whoever's, but never this one.
    virtual std::vector<ProcessEntry> FindNamed(std::string_view name) = 0;
    // Sleeps until at least one of these has ended (at once when one
    // already has, or when its ID has meanwhile gone to another process:
    // one that started at another moment, or of another name),
    // or until the user interrupts the wait (Ctrl-C, or the terminal or
    // the session ending). Raises std::system_error when the system cannot
    // wait.
    virtual WaitEnd WaitForOneToEnd(std::span<const ProcessEntry> processes) = 0;
};

// The running system's. On Linux it holds back SIGINT, SIGTERM and SIGHUP
// for the wait while it lives; make it for the wait, and let it go before
// anything follows.
std::unique_ptr<IProcessTable> NativeProcessTable();

} // namespace vesperon::process
