#include "NativeSystemExit.h"
#include "Win32ExitRequestCalls.h"

#include <windows.h>

#include <string>

// The request's bits are the system's own.
static_assert(vesperon::kExitReboot == EWX_REBOOT && vesperon::kExitForce == EWX_FORCE &&
              vesperon::kExitPowerOff == EWX_POWEROFF);

// The system writes a TOKEN_PRIVILEGES into the previous state's room.
static_assert(alignof(vesperon::power::PreviousPrivilegeState) >= alignof(TOKEN_PRIVILEGES));
static_assert(sizeof(vesperon::power::PreviousPrivilegeState) >= sizeof(TOKEN_PRIVILEGES));

namespace vesperon::power {

static_assert(kShutdownForceOthers == SHUTDOWN_FORCE_OTHERS && kShutdownForceSelf == SHUTDOWN_FORCE_SELF &&
              kShutdownRestart == SHUTDOWN_RESTART && kShutdownPowerOff == SHUTDOWN_POWEROFF);
static_assert(kShutdownReasonPlannedOther == (SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_MINOR_OTHER));
static_assert(kErrorCallNotImplemented == ERROR_CALL_NOT_IMPLEMENTED && kErrorProcNotFound == ERROR_PROC_NOT_FOUND);

namespace {

// The system's words in the user's language: the wide text, as UTF-8 (the
// narrow form would be in the ANSI code page).
std::string SystemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
        if (bytes > 0) {
            WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), bytes, nullptr, nullptr);
        }
    }
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

} // namespace

std::string RefusalText(std::uint32_t code, std::uint32_t exitFlags) {
    const std::string action = (exitFlags & kExitReboot) != 0 ? "restart" : "shut down";
    const std::string text = SystemMessage(code);
    const std::string codeText = "system error " + std::to_string(code);
    return text.empty() ? "The system refused to " + action + " (" + codeText + ")"
                        : "The system refused to " + action + ": " + text + " (" + codeText + ")";
}

std::uint32_t Win32ExitRequestCalls::PlatformId() {
    // Every system this build runs on is of the NT family; the old
    // GetVersionEx answer is deprecated and says the same.
    return kPlatformWin32Nt;
}

Handle Win32ExitRequestCalls::GetCurrentProcess() { return ::GetCurrentProcess(); }

bool Win32ExitRequestCalls::OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) {
    HANDLE opened = nullptr;
    const bool ok = ::OpenProcessToken(process, desiredAccess, &opened) != FALSE;
    token = opened;
    return ok;
}

bool Win32ExitRequestCalls::LookupPrivilegeValueA(const char* systemName, const char* name, Luid& luid) {
    LUID found{};
    if (::LookupPrivilegeValueA(systemName, name, &found) == FALSE) return false;
    luid = {found.LowPart, found.HighPart};
    return true;
}

bool Win32ExitRequestCalls::AdjustTokenPrivileges(Handle token, bool disableAll, const TokenPrivileges& newState,
                                                std::uint32_t bufferLength, void* previousState,
                                                std::uint32_t& returnLength) {
    TOKEN_PRIVILEGES state{};
    state.PrivilegeCount = newState.privilegeCount;
    state.Privileges[0].Luid.LowPart = newState.luid.lowPart;
    state.Privileges[0].Luid.HighPart = newState.luid.highPart;
    state.Privileges[0].Attributes = newState.attributes;
    DWORD length = returnLength;
    const bool ok = ::AdjustTokenPrivileges(token, disableAll ? TRUE : FALSE, &state, bufferLength,
                                            static_cast<PTOKEN_PRIVILEGES>(previousState), &length) != FALSE;
    returnLength = length;
    return ok;
}

void Win32ExitRequestCalls::CloseHandle(Handle handle) { ::CloseHandle(handle); }

std::uint32_t Win32ExitRequestCalls::InitiateShutdownW(std::uint32_t shutdownFlags, std::uint32_t reason) {
    lastFlags_ = (shutdownFlags & kShutdownRestart) != 0 ? kExitReboot : kExitPowerOff;
    // Looked up when needed: one exe serves every Windows, and a system
    // without the function gets the older request instead.
    using InitiateShutdownFunction = DWORD(WINAPI*)(LPWSTR, LPWSTR, DWORD, DWORD, DWORD);
    const HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    const auto function = advapi != nullptr ? reinterpret_cast<InitiateShutdownFunction>(
                                                  reinterpret_cast<void*>(GetProcAddress(advapi, "InitiateShutdownW")))
                                            : nullptr;
    if (function == nullptr) return lastError_ = ERROR_PROC_NOT_FOUND;
    return lastError_ = function(nullptr, nullptr, 0, shutdownFlags, reason);
}

bool Win32ExitRequestCalls::ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) {
    lastFlags_ = flags;
    if (::ExitWindowsEx(flags, reason) != FALSE) return true;
    lastError_ = ::GetLastError();
    return false;
}

std::string Win32ExitRequestCalls::LastErrorText() { return RefusalText(lastError_, lastFlags_); }

// Windows asks no password at the moment: the privilege is the user's own.
ExitAllowance NativeSystemExit::Permission(ExitFlags) { return {}; }

ExitOutcome NativeSystemExit::RequestSystemExit(ExitFlags flags, Authorization) {
    Win32ExitRequestCalls system;
    const ExitResult result = power::RequestSystemExit(flags.value, system);
    return {result.accepted, result.reason};
}

// The request is answered at once: it never waits for a password.
void NativeSystemExit::Withdraw() {}

} // namespace vesperon::power
