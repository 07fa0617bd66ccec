#pragma once

#include "Commands.h"

#include <windows.h>

#include <optional>

namespace vesperon::win32 {

// The window station this process runs in, as the system tells it: a seam
// so tests can play a station nobody sees.
struct WindowStationApi {
    HWINSTA (*getProcessWindowStation)() = &GetProcessWindowStation;
    BOOL (*getUserObjectInformation)(HANDLE object, int index, PVOID info, DWORD length, LPDWORD needed) =
        &GetUserObjectInformationW;
};

// A program started where nobody can see it (a scheduled task run whether
// the user is logged on or not, a service, a remote shell: a window station
// without WSF_VISIBLE) could show neither its window nor its warnings, and
// nobody could cancel what it armed. Such a start answers this instead
// (exit 3); none where the station is visible, or the system cannot say.
std::optional<CommandAnswer> RefusedWithoutDesktop(const WindowStationApi& api = {});

} // namespace vesperon::win32
