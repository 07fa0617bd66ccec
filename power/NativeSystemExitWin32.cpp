#include "NativeSystemExit.h"
#include "Win32SystemServices.h"

#include <windows.h>

#include <string>

namespace vesperon::power {
namespace {

std::string MessageOfError(DWORD code) {
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? std::string(buffer, length) : std::string();
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    const std::string codeText = "system error " + std::to_string(code);
    return text.empty() ? "The system refused to shut down (" + codeText + ")"
                        : "The system refused to shut down: " + text + " (" + codeText + ")";
}

} // namespace

std::uint32_t Win32SystemServices::PlatformId() {
    // Every system this build runs on is of the NT family; the old
    // GetVersionEx answer is deprecated and says the same.
    return kPlatformWin32Nt;
}

Handle Win32SystemServices::GetCurrentProcess() { return ::GetCurrentProcess(); }

bool Win32SystemServices::OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) {
    HANDLE opened = nullptr;
    const bool ok = ::OpenProcessToken(process, desiredAccess, &opened) != FALSE;
    token = opened;
    return ok;
}

bool Win32SystemServices::LookupPrivilegeValueA(const char* systemName, const char* name, Luid& luid) {
    LUID found{};
    if (::LookupPrivilegeValueA(systemName, name, &found) == FALSE) return false;
    luid = {found.LowPart, found.HighPart};
    return true;
}

bool Win32SystemServices::AdjustTokenPrivileges(Handle token, bool disableAll, const TokenPrivileges& newState,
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

void Win32SystemServices::CloseHandle(Handle handle) { ::CloseHandle(handle); }

bool Win32SystemServices::ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) {
    if (::ExitWindowsEx(flags, reason) != FALSE) return true;
    lastError_ = ::GetLastError();
    return false;
}

std::string Win32SystemServices::LastErrorText() { return MessageOfError(lastError_); }

ExitOutcome NativeSystemExit::RequestSystemExit(ExitFlags flags) {
    Win32SystemServices system;
    const ExitResult result = power::RequestSystemExit(flags.value, system);
    return {result.accepted, result.reason};
}

} // namespace vesperon::power
