#pragma once

#include <windows.h>

#include <chrono>
#include <cstddef>

// Moving bytes through an overlapped pipe handle against a deadline: what
// both ends of the command channel do.
namespace vesperon::win32 {

using ChannelClock = std::chrono::steady_clock;

DWORD MsUntil(ChannelClock::time_point deadline);

enum class Transfer { Done, Ended, TimedOut, Stopped };

// Reads or writes all of `size` bytes, until the deadline or the stop event
// (which may be null). Stops short when the other end goes. `moved` says
// how far it came.
Transfer Move(HANDLE pipe, HANDLE io, HANDLE stop, bool reading, char* bytes, std::size_t size,
              ChannelClock::time_point deadline, std::size_t* moved = nullptr);

// A handle closed when it goes.
struct OwnedHandle {
    HANDLE handle = nullptr;
    explicit OwnedHandle(HANDLE h) : handle(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~OwnedHandle() {
        if (handle != nullptr) CloseHandle(handle);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
};

} // namespace vesperon::win32
