/*
 * Declares the Win32 binding of the ExitRequestCalls seam; its definitions pass each call to the
 * real system function.
 */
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
    std::uint32_t LastError() override;
    std::string SystemMessage(std::uint32_t code) override;

private:
    // Holds InitiateShutdownW's last answer, or ExitWindowsEx's GetLastError code when that call
    // was refused; an accepted ExitWindowsEx leaves it as it was.
    std::uint32_t lastError_ = 0; // ERROR_SUCCESS
};

} // namespace vesperon::power
