#pragma once

#include <cstdint>
#include <string>

namespace vesperon::power {

// ExitWindowsEx flag bits.
inline constexpr std::uint32_t kEwxReboot = 0x02;
inline constexpr std::uint32_t kEwxForce = 0x04;
inline constexpr std::uint32_t kEwxPowerOff = 0x08;

inline constexpr std::uint32_t kPlatformWin32Nt = 2;
inline constexpr std::uint32_t kTokenAdjustPrivileges = 0x20;
inline constexpr std::uint32_t kTokenQuery = 0x08;
inline constexpr std::uint32_t kSePrivilegeEnabled = 2;
inline constexpr const char* kShutdownPrivilegeName = "SeShutdownPrivilege";

struct Luid {
    std::uint32_t lowPart = 0;
    std::int32_t highPart = 0;
    friend bool operator==(const Luid&, const Luid&) = default;
};

// TOKEN_PRIVILEGES with its one entry.
struct TokenPrivileges {
    std::uint32_t privilegeCount = 0;
    Luid luid;
    std::uint32_t attributes = 0;
};

using Handle = void*;

// The system services the request is made of: Win32SystemServices calls the
// real functions; tests use a recording fake.
class SystemServices {
public:
    virtual ~SystemServices() = default;
    virtual std::uint32_t PlatformId() = 0;
    virtual Handle GetCurrentProcess() = 0;
    virtual bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) = 0;
    virtual bool LookupPrivilegeValueA(const char* systemName, const char* name, Luid& luid) = 0;
    virtual bool AdjustTokenPrivileges(Handle token, bool disableAll, const TokenPrivileges& newState,
                                       std::uint32_t bufferLength, void* previousState,
                                       std::uint32_t& returnLength) = 0;
    virtual void CloseHandle(Handle handle) = 0;
    virtual bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) = 0;
    // Why the last refused ExitWindowsEx was refused, in the system's words.
    virtual std::string LastErrorText() = 0;
};

struct ExitResult {
    bool accepted = false;
    std::string reason; // empty when accepted
};

// Enables the shutdown privilege of this process where the system has one,
// then makes exactly one exit request with the given flags.
ExitResult RequestSystemExit(std::uint32_t flags, SystemServices& system);

} // namespace vesperon::power
