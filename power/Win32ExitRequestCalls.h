#pragma once

#include "Win32ExitRequest.h"

#include <cstdint>
#include <string>

namespace vesperon::power {

// The real advapi32 and user32 functions the exit request is made of
// (Windows only).
class Win32ExitRequestCalls final : public ExitRequestCalls {
public:
    std::uint32_t PlatformId() override;
    Handle GetCurrentProcess() override;
    bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) override;
    bool LookupPrivilegeValueA(const char* systemName, const char* name, Luid& luid) override;
    bool AdjustTokenPrivileges(Handle token, bool disableAll, const TokenPrivileges& newState,
                               std::uint32_t bufferLength, void* previousState, std::uint32_t& returnLength) override;
    void CloseHandle(Handle handle) override;
    std::uint32_t InitiateShutdownW(std::uint32_t shutdownFlags, std::uint32_t reason) override;
    bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) override;
    std::string LastErrorText() override;

private:
    std::uint32_t lastError_ = 0; // ERROR_SUCCESS
    std::uint32_t lastFlags_ = 0; // as ExitWindowsEx's: what was asked for
};

// Why an exit request was refused: the system's own words for the error
// code, in the user's language, and what was asked for (a shutdown or a
// restart).
std::string RefusalText(std::uint32_t code, std::uint32_t exitFlags);

} // namespace vesperon::power
