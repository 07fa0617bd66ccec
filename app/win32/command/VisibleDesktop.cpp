#include "VisibleDesktop.h"

namespace vesperon::win32 {

std::optional<CommandAnswer> RefusedWithoutDesktop(const WindowStationApi& api) {
    const HWINSTA station = api.getProcessWindowStation();
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    // A station that cannot be asked is not refused on a guess.
    if (station == nullptr || api.getUserObjectInformation(station, UOI_FLAGS, &flags, sizeof flags, &needed) == FALSE) {
        return std::nullopt;
    }
    if ((flags.dwFlags & WSF_VISIBLE) != 0) return std::nullopt;
    return CommandAnswer{cli::kExitUnreachable, {},
                         "Vesperon cannot run without your desktop: nothing it shows could be seen here, and nobody "
                         "could cancel what it arms (a task set to run whether you are logged on or not, or a remote "
                         "shell). Run it from your desktop session"};
}

} // namespace vesperon::win32
