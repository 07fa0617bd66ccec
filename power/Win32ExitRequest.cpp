// The Windows exit request, written once over a seam of system calls
// (tested with a recording fake on every build): the shutdown privilege,
// then InitiateShutdownW or, where the system has none, ExitWindowsEx.
// NativeSystemExitWin32.cpp binds it to the real system.
#include "Win32ExitRequest.h"

namespace vesperon::power {
namespace {

void EnableShutdownPrivilege(ExitRequestCalls& system) {
    Handle token = nullptr;
    if (!system.OpenProcessToken(system.GetCurrentProcess(), kTokenAdjustPrivileges | kTokenQuery, token)) {
        return;
    }
    TokenPrivileges privileges;
    privileges.privilegeCount = 1;
    const bool found = system.LookupPrivilegeValueA(nullptr, kShutdownPrivilegeName, privileges.luid);
    privileges.attributes = kSePrivilegeEnabled;
    if (found) {
        // The result is not needed: the exit request itself says whether
        // it was allowed.
        PreviousPrivilegeState previous;
        std::uint32_t returnLength = 0;
        system.AdjustTokenPrivileges(token, false, privileges, static_cast<std::uint32_t>(sizeof previous.bytes),
                                     previous.bytes, returnLength);
    }
    system.CloseHandle(token);
}

bool MissingFunction(std::uint32_t code) {
    return code == kErrorCallNotImplemented || code == kErrorProcNotFound;
}

} // namespace

std::uint32_t InitiateShutdownFlagsOf(std::uint32_t exitFlags) {
    constexpr std::uint32_t kForced = kShutdownForceSelf | kShutdownForceOthers;
    // The window's two requests, as InitiateShutdownW takes them.
    constexpr struct {
        ExitFlags exit;
        std::uint32_t shutdown;
    } kRequests[] = {{kShutdownFlags, kForced | kShutdownPowerOff}, {kRestartFlags, kForced | kShutdownRestart}};
    for (const auto& request : kRequests) {
        if (request.exit.value == exitFlags) return request.shutdown;
    }
    return 0;
}

ExitResult RequestSystemExit(std::uint32_t flags, ExitRequestCalls& system) {
    if (system.PlatformId() == kPlatformWin32Nt) EnableShutdownPrivilege(system);
    if (const std::uint32_t shutdownFlags = InitiateShutdownFlagsOf(flags); shutdownFlags != 0) {
        const std::uint32_t code = system.InitiateShutdownW(shutdownFlags, kShutdownReasonPlannedOther);
        if (code == kErrorSuccess) return {true, {}};
        if (!MissingFunction(code)) return {false, system.LastErrorText()};
    }
    // ExitWindowsEx's forcing has no effect where terminal services run
    // (every Windows 10 and 11), so it is only the way where nothing better
    // exists.
    if (system.ExitWindowsEx(flags, kShutdownReasonPlannedOther)) return {true, {}};
    return {false, system.LastErrorText()};
}

} // namespace vesperon::power
