/*
 * Moves a buffer through an overlapped pipe handle in chunks of at most 64 KiB. Each chunk is
 * waited on against one shared deadline and an optional stop event. The loop ends at the first
 * chunk that fails to start or finish (Ended), times out, or sees stop. Otherwise it runs until
 * every byte has moved (Done).
 */
#include "PipeTransfer.h"

#include <algorithm>

namespace vesperon::win32 {
namespace {

constexpr DWORD kPipeChunk = 65'536;

} // namespace

DWORD MsUntil(ChannelClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ChannelClock::now()).count();
    // A passed deadline gives a zero wait, so a chunk not already finished times out.
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

Transfer Move(HANDLE pipe, HANDLE io, HANDLE stop, bool reading, char* bytes, std::size_t size,
              ChannelClock::time_point deadline, std::size_t* moved) {
    std::size_t done = 0;
    Transfer result = Transfer::Done;
    while (done < size) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = io;
        ResetEvent(io);
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, kPipeChunk));
        const BOOL started = reading ? ReadFile(pipe, bytes + done, chunk, nullptr, &overlapped)
                                     : WriteFile(pipe, bytes + done, chunk, nullptr, &overlapped);
        // ERROR_MORE_DATA counts as progress: this chunk's bytes arrived even though the pipe
        // holds more.
        if (!started && GetLastError() != ERROR_IO_PENDING && GetLastError() != ERROR_MORE_DATA) {
            result = Transfer::Ended;
            break;
        }
        const HANDLE events[] = {io, stop};
        // With no stop event, only io is waited on.
        const DWORD waited = WaitForMultipleObjects(stop != nullptr ? 2 : 1, events, FALSE, MsUntil(deadline));
        if (waited != WAIT_OBJECT_0) {
            CancelIoEx(pipe, &overlapped);
            DWORD ignored = 0;
            GetOverlappedResult(pipe, &overlapped, &ignored, TRUE); // the buffer is ours again only then
            result = waited == WAIT_OBJECT_0 + 1 ? Transfer::Stopped : Transfer::TimedOut;
            break;
        }
        DWORD count = 0;
        if (!GetOverlappedResult(pipe, &overlapped, &count, FALSE) && GetLastError() != ERROR_MORE_DATA) {
            result = Transfer::Ended;
            break;
        }
        done += count;
    }
    // The count is reported with every result, so a short read tells the caller how far it got.
    if (moved != nullptr) *moved = done;
    return result;
}

} // namespace vesperon::win32
