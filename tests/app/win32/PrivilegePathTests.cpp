// The privilege step of the exit request against the real system, the request itself only recorded.
#include "TestWindow.h"
#include "Win32ExitRequestCalls.h"
#include "Win32Text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace vesperon::win32 {
namespace {

// The real system calls, except that the exit request itself is only
// recorded: this prefix is shared with the other tests.
class RealPrivilegesNoExit final : public power::ExitRequestCalls {
public:
    std::uint32_t PlatformId() override { return real.PlatformId(); }
    power::Handle GetCurrentProcess() override { return real.GetCurrentProcess(); }
    // Passes the real answer through unchanged, so RequestSystemExit follows its real path, and
    // keeps a record of it for the assertions.
    bool OpenProcessToken(power::Handle process, std::uint32_t access, power::Handle& token) override {
        opened = real.OpenProcessToken(process, access, token);
        return opened;
    }
    // Keeps the LUID returned by the lookup, so the test can compare it and then search for it in
    // the process token.
    bool LookupPrivilegeValueA(const char* system, const char* name, power::Luid& luid) override {
        found = real.LookupPrivilegeValueA(system, name, luid);
        shutdownLuid = luid;
        return found;
    }
    bool AdjustTokenPrivileges(power::Handle token, bool disableAll, const power::TokenPrivileges& state,
                               std::uint32_t length, void* previous, std::uint32_t& returned) override {
        // AdjustTokenPrivileges can return success without assigning every privilege and report
        // that only through the last error, so the error is read straight after the call, before
        // any other call can overwrite it.
        adjusted = real.AdjustTokenPrivileges(token, disableAll, state, length, previous, returned);
        lastError = GetLastError();
        return adjusted;
    }
    void CloseHandle(power::Handle handle) override { real.CloseHandle(handle); }
    // Answered as Wine answers it, so the older request follows.
    std::uint32_t InitiateShutdownW(std::uint32_t flags, std::uint32_t reason) override {
        // Records the flags and the reason so the test can compare them against the planned
        // request.
        initiateRequests.push_back({flags, reason});
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
    bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) override {
        // Records the older request and reports success without performing it, so the process
        // keeps running and the result can still read as accepted.
        exitRequests.push_back({flags, reason});
        return true;
    }
    // Both error helpers are stubbed out, so no error text is ever produced on this path.
    std::uint32_t LastError() override { return ERROR_SUCCESS; }
    std::string SystemMessage(std::uint32_t) override { return {}; }

    // The real implementation that the privilege steps are passed to; only the two exit requests
    // bypass it.
    power::Win32ExitRequestCalls real;
    bool opened = false;
    bool found = false;
    bool adjusted = false;
    DWORD lastError = 0;
    power::Luid shutdownLuid;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> initiateRequests;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> exitRequests;
};

// Reads the process token directly, apart from the code under test. The first GetTokenInformation
// call, made with no buffer, only reports the size that is needed. The function returns false if
// the token cannot be opened, if the list cannot be read, or if the LUID is not in it.
bool ShutdownPrivilegeEnabled(const power::Luid& luid) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD size = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    bool enabled = false;
    if (GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
        const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
        for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
            const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[i];
            if (entry.Luid.LowPart == luid.lowPart && entry.Luid.HighPart == luid.highPart) {
                enabled = (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
            }
        }
    }
    CloseHandle(token);
    return enabled;
}

TEST(PrivilegePath, TheShutdownPrivilegeIsEnabledForReal) {
    RealPrivilegesNoExit system;
    // Runs the whole exit request against system; the flags value passed in here is the one the
    // ExitWindowsEx record is later expected to carry.
    const power::ExitResult result = power::RequestSystemExit(0x0C, system);
    EXPECT_TRUE(system.opened);
    EXPECT_TRUE(system.found);
    EXPECT_EQ(system.shutdownLuid, (power::Luid{19, 0})) << "SE_SHUTDOWN_PRIVILEGE";
    EXPECT_TRUE(system.adjusted);
    EXPECT_EQ(system.lastError, static_cast<DWORD>(ERROR_SUCCESS));
    // Confirms that the privilege is enabled in the actual token, not just that the adjust call
    // returned success.
    EXPECT_TRUE(ShutdownPrivilegeEnabled(system.shutdownLuid));
    // Power off with every session forced and the updates installed, then
    // the older request; both with the planned reason.
    EXPECT_EQ(system.initiateRequests, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x4B, 0x80000000}}));
    EXPECT_EQ(system.exitRequests, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x0C, 0x80000000}}));
    // accepted follows from the stubbed answers, since no real exit request was made.
    EXPECT_TRUE(result.accepted);
}

} // namespace
} // namespace vesperon::win32
