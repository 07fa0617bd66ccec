#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// What "--after-exit" waits for: one process by its ID, or every process
// of a name. Read here from the word as given; whether such a process
// runs, and whose it is, only the system can say at the time.
namespace vesperon::cli {

struct ProcessId {
    std::uint32_t value = 0;
    friend bool operator==(ProcessId, ProcessId) = default;
};

// An executable's name as the system lists it (blender, Steam.exe): never
// a path, never a control character, never longer than a file name can be.
struct ProcessName {
    std::string text;
    friend bool operator==(const ProcessName&, const ProcessName&) = default;
};

using ExitTarget = std::variant<ProcessId, ProcessName>;

// Why a word names no process, to follow "'WORD' is not a process: ".
struct NotATarget {
    std::string why;
};

// ASCII digits alone are an ID (1 to 4294967295, what both systems'
// IDs fit in); anything else is a name.
std::variant<ExitTarget, NotATarget> ReadExitTarget(std::string_view word);

} // namespace vesperon::cli
