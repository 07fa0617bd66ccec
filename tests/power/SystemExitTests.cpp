// The exit request over a recording fake of the system services: which
// services are called, in which order, with which arguments.
#include "Services.h"
#include "SystemExit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vesperon::power {
namespace {

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

// Records every call as one line of text, so a whole run compares as one
// list and a failure shows the calls that were made.
class RecordingSystemServices final : public SystemServices {
public:
    std::uint32_t platform = kPlatformWin32Nt;
    bool tokenOpens = true;
    bool privilegeFound = true;
    bool exitAccepted = true;
    // Not the usual 19, so a hard-coded identifier would show.
    Luid shutdownLuid{0x12345678, -2};
    std::string refusal = "Access is denied (system error 5)";
    std::vector<std::string> calls;

    std::uint32_t PlatformId() override { return platform; }
    Handle GetCurrentProcess() override {
        calls.emplace_back("GetCurrentProcess");
        return &process_;
    }
    bool OpenProcessToken(Handle process, std::uint32_t desiredAccess, Handle& token) override {
        calls.push_back("OpenProcessToken(" + Name(process) + ", " + Hex(desiredAccess) + ")");
        if (!tokenOpens) return false;
        token = &token_;
        return true;
    }
    bool LookupPrivilegeValueA(const char* systemName, const char* name, Luid& luid) override {
        calls.push_back(std::string("LookupPrivilegeValueA(") + Quoted(systemName) + ", " + Quoted(name) + ")");
        if (!privilegeFound) return false;
        luid = shutdownLuid;
        return true;
    }
    bool AdjustTokenPrivileges(Handle token, bool disableAll, const TokenPrivileges& newState,
                               std::uint32_t bufferLength, void* previousState,
                               std::uint32_t& returnLength) override {
        calls.push_back("AdjustTokenPrivileges(" + Name(token) + ", disableAll=" + (disableAll ? "true" : "false") +
                        ", count=" + std::to_string(newState.privilegeCount) +
                        ", luid=" + std::to_string(newState.luid.lowPart) + ":" +
                        std::to_string(newState.luid.highPart) +
                        ", attributes=" + std::to_string(newState.attributes) +
                        ", bufferLength=" + std::to_string(bufferLength) +
                        ", previousState=" + (previousState != nullptr ? "buffer" : "null") +
                        ", returnLength=" + std::to_string(returnLength) + ")");
        // Fill the whole buffer as the system may: a buffer shorter than its
        // stated length shows up under AddressSanitizer.
        if (previousState != nullptr) std::memset(previousState, 0xA5, bufferLength);
        returnLength = bufferLength;
        return true;
    }
    void CloseHandle(Handle handle) override { calls.push_back("CloseHandle(" + Name(handle) + ")"); }
    bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) override {
        calls.push_back("ExitWindowsEx(" + Hex(flags) + ", " + std::to_string(reason) + ")");
        return exitAccepted;
    }
    std::string LastErrorText() override { return refusal; }

private:
    std::string Name(Handle handle) const {
        if (handle == &process_) return "process";
        if (handle == &token_) return "token";
        return handle == nullptr ? "null" : "unknown handle";
    }
    static std::string Quoted(const char* text) { return text == nullptr ? "null" : '"' + std::string(text) + '"'; }

    int process_ = 0;
    int token_ = 0;
};

const std::string kOpen = "OpenProcessToken(process, 0x28)";
const std::string kLookUp = "LookupPrivilegeValueA(null, \"SeShutdownPrivilege\")";
const std::string kAdjust = "AdjustTokenPrivileges(token, disableAll=false, count=1, luid=305419896:-2, attributes=2, "
                            "bufferLength=16, previousState=buffer, returnLength=0)";
const std::string kClose = "CloseHandle(token)";

struct SequenceCase {
    const char* what;
    std::uint32_t platform;
    bool tokenOpens;
    bool privilegeFound;
    std::uint32_t flags;
    std::vector<std::string> expected;
};

TEST(RequestSystemExit, EnablesThePrivilegeWhereThereIsOneThenAsksOnce) {
    const SequenceCase cases[] = {
        {"NT, shutdown", kPlatformWin32Nt, true, true, 0x0C,
         {"GetCurrentProcess", kOpen, kLookUp, kAdjust, kClose, "ExitWindowsEx(0x0C, 0)"}},
        {"NT, restart", kPlatformWin32Nt, true, true, 0x06,
         {"GetCurrentProcess", kOpen, kLookUp, kAdjust, kClose, "ExitWindowsEx(0x06, 0)"}},
        {"token cannot be opened", kPlatformWin32Nt, false, true, 0x0C,
         {"GetCurrentProcess", kOpen, "ExitWindowsEx(0x0C, 0)"}},
        {"token cannot be opened, restart", kPlatformWin32Nt, false, false, 0x06,
         {"GetCurrentProcess", kOpen, "ExitWindowsEx(0x06, 0)"}},
        {"privilege not found", kPlatformWin32Nt, true, false, 0x0C,
         {"GetCurrentProcess", kOpen, kLookUp, kClose, "ExitWindowsEx(0x0C, 0)"}},
        {"Windows 9x family", 1, true, true, 0x0C, {"ExitWindowsEx(0x0C, 0)"}},
        {"Win32s", 0, true, true, 0x06, {"ExitWindowsEx(0x06, 0)"}},
        {"an unknown platform", 3, true, true, 0x0C, {"ExitWindowsEx(0x0C, 0)"}},
    };
    for (const auto& c : cases) {
        RecordingSystemServices system;
        system.platform = c.platform;
        system.tokenOpens = c.tokenOpens;
        system.privilegeFound = c.privilegeFound;
        RequestSystemExit(c.flags, system);
        EXPECT_EQ(system.calls, c.expected) << c.what;
    }
}

// The window's two requests, as Windows must receive them: the numbers
// themselves, not the names the program gives them.
TEST(RequestSystemExit, TheWindowsRequestsReachExitWindowsExAsTheSystemsFlags) {
    const std::pair<ExitFlags, std::string> cases[] = {
        {kRestartFlags, "ExitWindowsEx(0x06, 0)"}, // EWX_REBOOT | EWX_FORCE
        {kShutdownFlags, "ExitWindowsEx(0x0C, 0)"}, // EWX_POWEROFF | EWX_FORCE
    };
    for (const auto& [flags, expected] : cases) {
        RecordingSystemServices system;
        RequestSystemExit(flags.value, system);
        ASSERT_FALSE(system.calls.empty()) << expected;
        EXPECT_EQ(system.calls.back(), expected);
    }
}

struct ResultCase {
    const char* what;
    std::uint32_t platform;
    bool tokenOpens;
    bool exitAccepted;
    bool expectedAccepted;
    const char* expectedReason;
};

TEST(RequestSystemExit, ReportsWhetherTheSystemAcceptedAndWhyNot) {
    const ResultCase cases[] = {
        {"accepted", kPlatformWin32Nt, true, true, true, ""},
        {"accepted without a token", kPlatformWin32Nt, false, true, true, ""},
        {"accepted, not NT", 1, true, true, true, ""},
        {"refused", kPlatformWin32Nt, true, false, false, "Access is denied (system error 5)"},
        {"refused without a token", kPlatformWin32Nt, false, false, false, "Access is denied (system error 5)"},
        {"refused, not NT", 0, true, false, false, "Access is denied (system error 5)"},
    };
    for (const auto& c : cases) {
        RecordingSystemServices system;
        system.platform = c.platform;
        system.tokenOpens = c.tokenOpens;
        system.exitAccepted = c.exitAccepted;
        const ExitResult result = RequestSystemExit(0x0C, system);
        EXPECT_EQ(result.accepted, c.expectedAccepted) << c.what;
        EXPECT_EQ(result.reason, c.expectedReason) << c.what;
    }
}

} // namespace
} // namespace vesperon::power
