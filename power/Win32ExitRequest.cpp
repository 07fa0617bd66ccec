// The Windows exit request, written once over a seam of system calls
// (tested with a recording fake on every build): the shutdown privilege,
// then InitiateShutdownW or, where the system has none, ExitWindowsEx.
// NativeSystemExitWin32.cpp binds it to the real system.
#include "Win32ExitRequest.h"

#include <string>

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

// The computer already going down is what was asked for: no refusal to
// show, and the window closes as after an accepted request.
bool Accepted(std::uint32_t code) {
    return code == kErrorSuccess || code == kErrorShutdownInProgress;
}

ExitResult Refused(std::uint32_t code, std::uint32_t exitFlags, ExitRequestCalls& system) {
    return {false, RefusalText(code, exitFlags, system.SystemMessage(code))};
}

} // namespace

std::uint32_t InitiateShutdownFlagsOf(std::uint32_t exitFlags) {
    constexpr std::uint32_t kForced = kShutdownForceSelf | kShutdownForceOthers;
    // The window's two requests, as InitiateShutdownW takes them.
    constexpr struct {
        ExitFlags exit;
        std::uint32_t shutdown;
    } kRequests[] = {{kShutdownFlags, kForced | kShutdownPowerOff | kShutdownInstallUpdates},
                     {kRestartFlags, kForced | kShutdownRestart}};
    for (const auto& request : kRequests) {
        if (request.exit.value == exitFlags) return request.shutdown;
    }
    return 0;
}

std::string RefusalText(std::uint32_t code, std::uint32_t exitFlags, const std::string& words) {
    const std::string action = (exitFlags & kExitReboot) != 0 ? "restart" : "shut down";
    const std::string codeText = "(system error " + std::to_string(code) + ")";
    return words.empty() ? "The system refused to " + action + " " + codeText
                         : "The system refused to " + action + ": " + words + " " + codeText;
}

ExitResult RequestSystemExit(std::uint32_t flags, ExitRequestCalls& system) {
    if (system.PlatformId() == kPlatformWin32Nt) EnableShutdownPrivilege(system);
    if (const std::uint32_t shutdownFlags = InitiateShutdownFlagsOf(flags); shutdownFlags != 0) {
        std::uint32_t code = system.InitiateShutdownW(shutdownFlags, kShutdownReasonPlannedOther);
        // Another program's shutdown waits for its grace period to end.
        // InitiateShutdownW's documentation gives the way past it: the grace
        // override, asked once; ours is due now and covers the later one.
        if (code == kErrorShutdownIsScheduled) {
            code = system.InitiateShutdownW(shutdownFlags | kShutdownGraceOverride, kShutdownReasonPlannedOther);
        }
        if (Accepted(code)) return {true, {}};
        if (!MissingFunction(code)) return Refused(code, flags, system);
    }
    // ExitWindowsEx's forcing has no effect where terminal services run
    // (every Windows 10 and 11), so it is only the way where nothing better
    // exists. It has no way to install updates either.
    if (system.ExitWindowsEx(flags, kShutdownReasonPlannedOther)) return {true, {}};
    const std::uint32_t code = system.LastError();
    if (code == kErrorShutdownInProgress) return {true, {}};
    return Refused(code, flags, system);
}

} // namespace vesperon::power
