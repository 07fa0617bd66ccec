#include "SystemExit.h"

#include <array>

namespace vesperon::power {
namespace {

void EnableShutdownPrivilege(SystemServices& system) {
    Handle token = nullptr;
    if (!system.OpenProcessToken(system.GetCurrentProcess(), kTokenAdjustPrivileges | kTokenQuery, token)) {
        return;
    }
    TokenPrivileges privileges;
    privileges.privilegeCount = 1;
    const bool found = system.LookupPrivilegeValueA(nullptr, kShutdownPrivilegeName, privileges.luid);
    privileges.attributes = kSePrivilegeEnabled;
    if (found) {
        // Room for the previous state of one privilege; the result is not
        // needed: the exit request itself says whether it was allowed.
        std::array<std::byte, 16> previous{};
        std::uint32_t returnLength = 0;
        system.AdjustTokenPrivileges(token, false, privileges, static_cast<std::uint32_t>(previous.size()),
                                     previous.data(), returnLength);
    }
    system.CloseHandle(token);
}

} // namespace

ExitResult RequestSystemExit(std::uint32_t flags, SystemServices& system) {
    if (system.PlatformId() == kPlatformWin32Nt) EnableShutdownPrivilege(system);
    if (system.ExitWindowsEx(flags, 0)) return {true, {}};
    return {false, system.LastErrorText()};
}

} // namespace vesperon::power
