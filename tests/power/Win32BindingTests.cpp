// The Win32 binding's privilege path against the real system (Wine under
// test). The exit request itself is never made here: under Wine it would end
// every process of the prefix.
#include "ModelInterfaces.h"
#include "Win32ExitRequestCalls.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vesperon::power {
namespace {

// The attributes of one privilege in a token, or -1 when the token lacks it.
long long AttributesOf(HANDLE token, const LUID& luid) {
    DWORD size = 0;
    GetTokenInformation(token, ::TokenPrivileges, nullptr, 0, &size);
    std::vector<std::byte> buffer(size);
    if (size == 0 || GetTokenInformation(token, ::TokenPrivileges, buffer.data(), size, &size) == FALSE) return -1;
    TOKEN_PRIVILEGES header{};
    std::memcpy(&header, buffer.data(), sizeof header.PrivilegeCount);
    const auto* entries = reinterpret_cast<const LUID_AND_ATTRIBUTES*>(buffer.data() + offsetof(TOKEN_PRIVILEGES, Privileges));
    for (DWORD i = 0; i < header.PrivilegeCount; ++i) {
        if (entries[i].Luid.LowPart == luid.LowPart && entries[i].Luid.HighPart == luid.HighPart) {
            return entries[i].Attributes;
        }
    }
    return -1;
}

void SetAttributesDirectly(HANDLE token, const LUID& luid, DWORD attributes) {
    TOKEN_PRIVILEGES state{};
    state.PrivilegeCount = 1;
    state.Privileges[0].Luid = luid;
    state.Privileges[0].Attributes = attributes;
    ASSERT_NE(::AdjustTokenPrivileges(token, FALSE, &state, 0, nullptr, nullptr), FALSE);
}

// A refusal names what was asked for and gives the system's own words, on
// one line.
TEST(Win32Binding, ARefusalSaysWhatWasAskedAndWhy) {
    struct Case {
        const char* what;
        std::uint32_t flags; // as ExitWindowsEx received them
        DWORD code;
        const char* expected;
    };
    const Case cases[] = {
        {"shutdown refused", 0x0C, ERROR_ACCESS_DENIED, "The system refused to shut down: "},
        {"restart refused", 0x06, ERROR_ACCESS_DENIED, "The system refused to restart: "},
        {"restart, code without words", 0x06, 0xDEAD, "The system refused to restart (system error 57005)"},
    };
    Win32ExitRequestCalls system;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = RefusalText(c.code, c.flags, system.SystemMessage(c.code));
        EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        EXPECT_NE(text.find("(system error " + std::to_string(c.code) + ")"), std::string::npos) << text;
    }
}

// The real services, but with the exit request recorded instead of made.
class RealCallsRecordingExit final : public ExitRequestCalls {
public:
    std::uint32_t PlatformId() override { return real_.PlatformId(); }
    Handle GetCurrentProcess() override { return real_.GetCurrentProcess(); }
    bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) override {
        return real_.OpenProcessToken(process, desiredAccess, token);
    }
    bool LookupPrivilegeValueA(const char* systemName, const char* name, Luid& luid) override {
        return real_.LookupPrivilegeValueA(systemName, name, luid);
    }
    bool AdjustTokenPrivileges(Handle token, bool disableAll, const TokenPrivileges& newState, std::uint32_t bufferLength,
                               void* previousState, std::uint32_t& returnLength) override {
        return real_.AdjustTokenPrivileges(token, disableAll, newState, bufferLength, previousState, returnLength);
    }
    void CloseHandle(Handle handle) override { real_.CloseHandle(handle); }
    std::uint32_t InitiateShutdownW(std::uint32_t flags, std::uint32_t reason) override {
        initiateRequests.emplace_back(flags, reason);
        return initiateAnswer;
    }
    bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) override {
        exitRequests.emplace_back(flags, reason);
        return true;
    }
    std::uint32_t LastError() override { return ERROR_SUCCESS; }
    std::string SystemMessage(std::uint32_t code) override { return real_.SystemMessage(code); }

    DWORD initiateAnswer = ERROR_SUCCESS;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> initiateRequests;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> exitRequests;

private:
    Win32ExitRequestCalls real_;
};

// The window's two requests reach the system as the numbers Windows knows,
// each on its own: InitiateShutdownW with both sessions forced, and where
// it is not implemented (as under Wine) ExitWindowsEx; always with the
// planned reason "other".
TEST(Win32Binding, TheRequestsReceiveTheSystemsFlags) {
    using Request = std::pair<std::uint32_t, std::uint32_t>;
    struct Case {
        ExitFlags flags;
        DWORD initiateAnswer;
        Request initiate;
        std::vector<Request> exit;
    };
    const Case cases[] = {
        // SHUTDOWN_FORCE_OTHERS | SHUTDOWN_FORCE_SELF | SHUTDOWN_RESTART
        {kRestartFlags, ERROR_SUCCESS, {0x07, SHTDN_REASON_FLAG_PLANNED}, {}},
        // ... | SHUTDOWN_POWEROFF | SHUTDOWN_INSTALL_UPDATES
        {kShutdownFlags, ERROR_SUCCESS, {0x4B, SHTDN_REASON_FLAG_PLANNED}, {}},
        // EWX_REBOOT | EWX_FORCE, EWX_POWEROFF | EWX_FORCE
        {kRestartFlags, ERROR_CALL_NOT_IMPLEMENTED, {0x07, SHTDN_REASON_FLAG_PLANNED}, {{0x06, SHTDN_REASON_FLAG_PLANNED}}},
        {kShutdownFlags, ERROR_CALL_NOT_IMPLEMENTED, {0x4B, SHTDN_REASON_FLAG_PLANNED}, {{0x0C, SHTDN_REASON_FLAG_PLANNED}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.value);
        RealCallsRecordingExit system;
        system.initiateAnswer = c.initiateAnswer;
        EXPECT_TRUE(RequestSystemExit(c.flags.value, system).accepted);
        EXPECT_EQ(system.initiateRequests, std::vector<Request>{c.initiate});
        EXPECT_EQ(system.exitRequests, c.exit);
    }
}

TEST(Win32Binding, IsOfTheNtFamilyAndNamesItsOwnProcess) {
    Win32ExitRequestCalls system;
    EXPECT_EQ(system.PlatformId(), kPlatformWin32Nt);
    EXPECT_EQ(system.GetCurrentProcess(), ::GetCurrentProcess());
}

TEST(Win32Binding, EnablesTheShutdownPrivilegeOfItsOwnToken) {
    Win32ExitRequestCalls system;

    Handle token = nullptr;
    ASSERT_TRUE(system.OpenProcessToken(system.GetCurrentProcess(), kTokenAdjustPrivileges | kTokenQuery, token));
    ASSERT_NE(token, nullptr);

    Luid luid;
    ASSERT_TRUE(system.LookupPrivilegeValueA(nullptr, kShutdownPrivilegeName, luid));
    LUID direct{};
    ASSERT_NE(::LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &direct), FALSE);
    EXPECT_EQ(luid, (Luid{direct.LowPart, direct.HighPart}));

    // Start from a disabled privilege so that the binding has to enable it.
    ASSERT_NE(AttributesOf(token, direct), -1) << "the token has no SeShutdownPrivilege";
    SetAttributesDirectly(token, direct, 0);
    ASSERT_EQ(AttributesOf(token, direct) & SE_PRIVILEGE_ENABLED, 0);

    TokenPrivileges privileges;
    privileges.privilegeCount = 1;
    privileges.luid = luid;
    privileges.attributes = kSePrivilegeEnabled;
    PreviousPrivilegeState previous;
    std::uint32_t returnLength = 0;
    SetLastError(ERROR_INVALID_FUNCTION);
    EXPECT_TRUE(system.AdjustTokenPrivileges(token, false, privileges, static_cast<std::uint32_t>(sizeof previous.bytes),
                                             previous.bytes, returnLength));
    // AdjustTokenPrivileges succeeds even when it could not assign; only the
    // last error tells.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(AttributesOf(token, direct) & SE_PRIVILEGE_ENABLED, 0);

    // The previous state, one disabled privilege, fits the 16-byte buffer.
    EXPECT_GT(returnLength, 0u);
    EXPECT_LE(returnLength, sizeof previous.bytes);
    TOKEN_PRIVILEGES before{};
    std::memcpy(&before, previous.bytes, sizeof before);
    EXPECT_EQ(before.PrivilegeCount, 1u);
    EXPECT_EQ(before.Privileges[0].Luid.LowPart, direct.LowPart);
    EXPECT_EQ(before.Privileges[0].Attributes & SE_PRIVILEGE_ENABLED, 0u);

    system.CloseHandle(token);
}

TEST(Win32Binding, ReportsFailuresOfThePrivilegeSteps) {
    Win32ExitRequestCalls system;
    Handle token = nullptr;
    EXPECT_FALSE(system.OpenProcessToken(nullptr, kTokenAdjustPrivileges | kTokenQuery, token));
    Luid luid;
    EXPECT_FALSE(system.LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", luid));
}

} // namespace
} // namespace vesperon::power
