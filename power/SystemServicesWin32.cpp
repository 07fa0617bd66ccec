/*
 * Binds the exit request's SystemServices seam to the real Win32 functions. RequestSystemExit
 * drives the calls on the one instance NativeSystemServices hands out. A refused ExitWindowsEx
 * stores GetLastError's code in that instance, and LastErrorText later turns the stored code into
 * a sentence, so it must be read before another refused call replaces the code.
 */
#include "SystemExit.h"

#include <windows.h>

#include <string>

namespace vesperon::power {
namespace {

// Trailing CR, LF and spaces are trimmed from the system's message. Where there is no message,
// only the code is given: code 5 with no text gives "The system refused to shut down (system error
// 5)".
std::string MessageOfError(DWORD code) {
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its pointer
    // through &buffer, hence the cast and the LocalFree below; length counts characters without
    // the terminator.
    std::string text = length > 0 ? std::string(buffer, length) : std::string();
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    const std::string codeText = "system error " + std::to_string(code);
    return text.empty() ? "The system refused to shut down (" + codeText + ")"
                        : "The system refused to shut down: " + text + " (" + codeText + ")";
}

class Win32SystemServices final : public SystemServices {
public:
    std::uint32_t PlatformId() override {
        // Every system this build runs on is of the NT family; the old
        // GetVersionEx answer is deprecated and says the same.
        return kPlatformWin32Nt;
    }
    Handle GetCurrentProcess() override { return ::GetCurrentProcess(); }
    bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) override {
        HANDLE opened = nullptr;
        const bool ok = ::OpenProcessToken(process, desiredAccess, &opened) != FALSE;
        token = opened;
        return ok;
    }
    bool LookupPrivilegeValueA(const char* systemName, const char* name, Luid& luid) override {
        LUID found{};
        if (::LookupPrivilegeValueA(systemName, name, &found) == FALSE) return false;
        luid = {found.LowPart, found.HighPart};
        return true;
    }
    // The one-entry TokenPrivileges is copied into the system's TOKEN_PRIVILEGES; returnLength
    // goes in and comes back through a DWORD.
    bool AdjustTokenPrivileges(Handle token, bool disableAll, const TokenPrivileges& newState,
                               std::uint32_t bufferLength, void* previousState,
                               std::uint32_t& returnLength) override {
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
    void CloseHandle(Handle handle) override { ::CloseHandle(handle); }
    bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) override {
        if (::ExitWindowsEx(flags, reason) != FALSE) return true;
        lastError_ = ::GetLastError();
        return false;
    }
    std::string LastErrorText() override { return MessageOfError(lastError_); }

private:
    DWORD lastError_ = ERROR_SUCCESS;
};

} // namespace

// A function-local static, so every caller gets the same instance and shares its lastError_.
SystemServices& NativeSystemServices() {
    static Win32SystemServices services;
    return services;
}

} // namespace vesperon::power
