/*
 * An exit request on Windows takes the process's token, looks up a privilege's LUID, enables it
 * with AdjustTokenPrivileges, closes the token and then calls ExitWindowsEx. This class gives the
 * SystemServices interface those real advapi32 and user32 calls, and keeps a private error code
 * that starts at zero.
 */
#pragma once

#include "SystemExit.h"

#include <cstdint>

namespace vesperon::power {

// The real advapi32 and user32 functions the exit request is made of
// (Windows only).
class Win32SystemServices final : public SystemServices {
public:
    std::uint32_t PlatformId() override;
    Handle GetCurrentProcess() override;
    bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) override;
    bool LookupPrivilegeValueA(const char* systemName, const char* name, Luid& luid) override;
    bool AdjustTokenPrivileges(Handle token, bool disableAll, const TokenPrivileges& newState,
                               std::uint32_t bufferLength, void* previousState, std::uint32_t& returnLength) override;
    void CloseHandle(Handle handle) override;
    bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) override;
    std::string LastErrorText() override;

private:
    std::uint32_t lastError_ = 0; // ERROR_SUCCESS
};

} // namespace vesperon::power
