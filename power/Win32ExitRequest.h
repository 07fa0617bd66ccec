#pragma once

#include "ModelInterfaces.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesperon::power {

// InitiateShutdownW's flags. Both sessions are forced: this user's (an
// application with unsaved work, or one that registered a reason to block
// the shutdown, cannot stop it) and any other signed-in user's, so the
// request never fails at the moment because someone else is signed in.
inline constexpr std::uint32_t kShutdownForceOthers = 0x01;
inline constexpr std::uint32_t kShutdownForceSelf = 0x02;
inline constexpr std::uint32_t kShutdownRestart = 0x04;
inline constexpr std::uint32_t kShutdownPowerOff = 0x08;
// Asks the system to end another program's grace period (one scheduled with
// `shutdown /s /t 3600`, say) so that this request comes now.
inline constexpr std::uint32_t kShutdownGraceOverride = 0x20;
// The updates Windows has ready are installed first, as "Update and shut
// down" does; with none ready it is the plain power-off. A restart installs
// them anyway, so only the power-off asks.
inline constexpr std::uint32_t kShutdownInstallUpdates = 0x40;

// The reason recorded with the request: planned, other (major and minor
// "other" are 0). Reason 0 is logged as an unplanned shutdown, which can
// make the system collect its state first.
inline constexpr std::uint32_t kShutdownReasonPlannedOther = 0x80000000;

// The answers of InitiateShutdownW that mean the system has no such
// function: the request is then made the older way.
inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorCallNotImplemented = 120;
inline constexpr std::uint32_t kErrorProcNotFound = 127;
// The computer is already going down: what was asked for is under way.
inline constexpr std::uint32_t kErrorShutdownInProgress = 1115;
// Another program's shutdown is scheduled but has not started (mingw's
// winerror.h lacks the name).
inline constexpr std::uint32_t kErrorShutdownIsScheduled = 1190;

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

// Room for the previous state of one privilege, aligned as the system
// writes a TOKEN_PRIVILEGES there.
struct PreviousPrivilegeState {
    alignas(TokenPrivileges) std::byte bytes[16]{};
};

using Handle = void*;

// The system calls the request is made of: Win32ExitRequestCalls calls the
// real functions; tests use a recording fake.
class ExitRequestCalls {
public:
    virtual ~ExitRequestCalls() = default;
    virtual std::uint32_t PlatformId() = 0;
    virtual Handle GetCurrentProcess() = 0;
    virtual bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) = 0;
    virtual bool LookupPrivilegeValueA(const char* systemName, const char* name, Luid& luid) = 0;
    virtual bool AdjustTokenPrivileges(Handle token, bool disableAll, const TokenPrivileges& newState,
                                       std::uint32_t bufferLength, void* previousState,
                                       std::uint32_t& returnLength) = 0;
    virtual void CloseHandle(Handle handle) = 0;
    // InitiateShutdownW for this computer, with no message and no grace
    // period: the system's error code, 0 when it was accepted, and
    // kErrorProcNotFound where the system has no such function.
    virtual std::uint32_t InitiateShutdownW(std::uint32_t shutdownFlags, std::uint32_t reason) = 0;
    virtual bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) = 0;
    // The system's error code for the last ExitWindowsEx that was refused.
    virtual std::uint32_t LastError() = 0;
    // The system's own words for an error code, in the user's language, as
    // UTF-8 on one line; empty where it has none.
    virtual std::string SystemMessage(std::uint32_t code) = 0;
};

struct ExitResult {
    bool accepted = false;
    std::string reason; // empty when accepted
};

// The InitiateShutdownW flags for the ExitWindowsEx request given (power
// off or reboot, forced); 0 for any other flags, which only ExitWindowsEx
// can carry.
std::uint32_t InitiateShutdownFlagsOf(std::uint32_t exitFlags);

// Why an exit request was refused: what was asked for (a shutdown or a
// restart, from the ExitWindowsEx flags), the system's words for the code
// where it has some, and the code.
std::string RefusalText(std::uint32_t code, std::uint32_t exitFlags, const std::string& words);

// Enables the shutdown privilege of this process where the system has one,
// then makes one exit request with the given ExitWindowsEx flags:
// InitiateShutdownW, which no application can stop, or ExitWindowsEx where
// the system lacks it. Either carries a planned reason. Two answers are no
// refusal: a shutdown already under way is what was asked for, and one
// another program scheduled for later is overridden by asking once more,
// since this one is due now and comes first.
ExitResult RequestSystemExit(std::uint32_t flags, ExitRequestCalls& system);

} // namespace vesperon::power
