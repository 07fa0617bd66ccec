// The exit request over a recording fake of the system calls: which
// calls are made, in which order, with which arguments.
#include "ModelInterfaces.h"
#include "Win32ExitRequest.h"

#include <gtest/gtest.h>

#include <cstdint>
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
class RecordingExitRequestCalls final : public ExitRequestCalls {
public:
    std::uint32_t platform = kPlatformWin32Nt;
    bool tokenOpens = true;
    bool privilegeFound = true;
    bool exitAccepted = true;
    // What InitiateShutdownW answers: 0 accepted, else the system's error.
    std::uint32_t initiateAnswer = kErrorSuccess;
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
                        ", previousState=" + BufferName(previousState) +
                        ", returnLength=" + std::to_string(returnLength) + ")");
        // Fill the whole buffer as the system may: a buffer shorter than its
        // stated length shows up under AddressSanitizer.
        if (previousState != nullptr) std::memset(previousState, 0xA5, bufferLength);
        returnLength = bufferLength;
        return true;
    }
    void CloseHandle(Handle handle) override { calls.push_back("CloseHandle(" + Name(handle) + ")"); }
    std::uint32_t InitiateShutdownW(std::uint32_t shutdownFlags, std::uint32_t reason) override {
        calls.push_back("InitiateShutdownW(" + Hex(shutdownFlags) + ", " + Hex(reason) + ")");
        return initiateAnswer;
    }
    bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) override {
        calls.push_back("ExitWindowsEx(" + Hex(flags) + ", " + Hex(reason) + ")");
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
    // The system writes a TOKEN_PRIVILEGES into the buffer: it must be
    // aligned as one (a DWORD), not merely be bytes.
    static std::string BufferName(const void* buffer) {
        if (buffer == nullptr) return "null";
        return reinterpret_cast<std::uintptr_t>(buffer) % alignof(std::uint32_t) == 0 ? "aligned buffer"
                                                                                      : "misaligned buffer";
    }

    int process_ = 0;
    int token_ = 0;
};

const std::string kOpen = "OpenProcessToken(process, 0x28)";
const std::string kLookUp = "LookupPrivilegeValueA(null, \"SeShutdownPrivilege\")";
const std::string kAdjust = "AdjustTokenPrivileges(token, disableAll=false, count=1, luid=305419896:-2, attributes=2, "
                            "bufferLength=16, previousState=aligned buffer, returnLength=0)";
const std::string kClose = "CloseHandle(token)";

// The requests as the system receives them: InitiateShutdownW with this
// session and the others forced (0x01 | 0x02) and power off (0x08) or
// restart (0x04); ExitWindowsEx's power off or reboot, forced; both with
// the planned reason "other" (0x80000000), never 0.
const std::string kInitiatePowerOff = "InitiateShutdownW(0x0B, 0x80000000)";
const std::string kInitiateRestart = "InitiateShutdownW(0x07, 0x80000000)";
const std::string kExitPowerOff = "ExitWindowsEx(0x0C, 0x80000000)";
const std::string kExitReboot = "ExitWindowsEx(0x06, 0x80000000)";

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
         {"GetCurrentProcess", kOpen, kLookUp, kAdjust, kClose, kInitiatePowerOff}},
        {"NT, restart", kPlatformWin32Nt, true, true, 0x06,
         {"GetCurrentProcess", kOpen, kLookUp, kAdjust, kClose, kInitiateRestart}},
        {"token cannot be opened", kPlatformWin32Nt, false, true, 0x0C, {"GetCurrentProcess", kOpen, kInitiatePowerOff}},
        {"token cannot be opened, restart", kPlatformWin32Nt, false, false, 0x06,
         {"GetCurrentProcess", kOpen, kInitiateRestart}},
        {"privilege not found", kPlatformWin32Nt, true, false, 0x0C,
         {"GetCurrentProcess", kOpen, kLookUp, kClose, kInitiatePowerOff}},
        {"Windows 9x family", 1, true, true, 0x0C, {kInitiatePowerOff}},
        {"Win32s", 0, true, true, 0x06, {kInitiateRestart}},
        {"an unknown platform", 3, true, true, 0x0C, {kInitiatePowerOff}},
        // Flags other than the two requests have no InitiateShutdownW form.
        {"power off unforced", kPlatformWin32Nt, false, true, 0x08, {"GetCurrentProcess", kOpen, "ExitWindowsEx(0x08, 0x80000000)"}},
        {"force alone", 1, true, true, 0x04, {"ExitWindowsEx(0x04, 0x80000000)"}},
        {"shutdown with another bit", 1, true, true, 0x1C, {"ExitWindowsEx(0x1C, 0x80000000)"}},
    };
    for (const auto& c : cases) {
        RecordingExitRequestCalls system;
        system.platform = c.platform;
        system.tokenOpens = c.tokenOpens;
        system.privilegeFound = c.privilegeFound;
        RequestSystemExit(c.flags, system);
        EXPECT_EQ(system.calls, c.expected) << c.what;
    }
}

// The window's two requests, as Windows must receive them: the numbers
// themselves, not the names the program gives them.
TEST(RequestSystemExit, TheWindowsRequestsReachTheSystemAsItsFlags) {
    const std::pair<ExitFlags, std::string> cases[] = {
        {kRestartFlags, kInitiateRestart},
        {kShutdownFlags, kInitiatePowerOff},
    };
    for (const auto& [flags, expected] : cases) {
        RecordingExitRequestCalls system;
        RequestSystemExit(flags.value, system);
        ASSERT_FALSE(system.calls.empty()) << expected;
        EXPECT_EQ(system.calls.back(), expected);
    }
}

struct FallbackCase {
    const char* what;
    std::uint32_t flags;
    std::uint32_t initiateAnswer;
    bool exitAccepted;
    std::vector<std::string> expectedRequests;
    bool expectedAccepted;
};

// Where the system has no InitiateShutdownW (it is missing, or answers that
// it is not implemented, as Wine does), the same request goes to
// ExitWindowsEx; any other answer is the system's refusal, and nothing
// more is asked.
TEST(RequestSystemExit, FallsBackToExitWindowsExOnlyWhereTheSystemLacksTheRequest) {
    const FallbackCase cases[] = {
        {"accepted", 0x0C, kErrorSuccess, true, {kInitiatePowerOff}, true},
        {"not implemented, shutdown", 0x0C, kErrorCallNotImplemented, true, {kInitiatePowerOff, kExitPowerOff}, true},
        {"not implemented, restart", 0x06, kErrorCallNotImplemented, true, {kInitiateRestart, kExitReboot}, true},
        {"missing, shutdown", 0x0C, kErrorProcNotFound, true, {kInitiatePowerOff, kExitPowerOff}, true},
        {"missing, then refused", 0x06, kErrorProcNotFound, false, {kInitiateRestart, kExitReboot}, false},
        {"access denied", 0x0C, 5, true, {kInitiatePowerOff}, false},
        {"a shutdown already under way", 0x06, 1115, true, {kInitiateRestart}, false},
    };
    for (const auto& c : cases) {
        RecordingExitRequestCalls system;
        system.tokenOpens = false;
        system.initiateAnswer = c.initiateAnswer;
        system.exitAccepted = c.exitAccepted;
        const ExitResult result = RequestSystemExit(c.flags, system);
        std::vector<std::string> requests(system.calls.begin() + 2, system.calls.end()); // after the token's calls
        EXPECT_EQ(requests, c.expectedRequests) << c.what;
        EXPECT_EQ(result.accepted, c.expectedAccepted) << c.what;
        EXPECT_EQ(result.reason, c.expectedAccepted ? "" : system.refusal) << c.what;
    }
}

struct ResultCase {
    const char* what;
    std::uint32_t platform;
    bool tokenOpens;
    std::uint32_t initiateAnswer;
    bool expectedAccepted;
    const char* expectedReason;
};

TEST(RequestSystemExit, ReportsWhetherTheSystemAcceptedAndWhyNot) {
    const ResultCase cases[] = {
        {"accepted", kPlatformWin32Nt, true, kErrorSuccess, true, ""},
        {"accepted without a token", kPlatformWin32Nt, false, kErrorSuccess, true, ""},
        {"accepted, not NT", 1, true, kErrorSuccess, true, ""},
        {"refused", kPlatformWin32Nt, true, 5, false, "Access is denied (system error 5)"},
        {"refused without a token", kPlatformWin32Nt, false, 5, false, "Access is denied (system error 5)"},
        {"refused, not NT", 0, true, 5, false, "Access is denied (system error 5)"},
    };
    for (const auto& c : cases) {
        RecordingExitRequestCalls system;
        system.platform = c.platform;
        system.tokenOpens = c.tokenOpens;
        system.initiateAnswer = c.initiateAnswer;
        const ExitResult result = RequestSystemExit(0x0C, system);
        EXPECT_EQ(result.accepted, c.expectedAccepted) << c.what;
        EXPECT_EQ(result.reason, c.expectedReason) << c.what;
    }
}

} // namespace
} // namespace vesperon::power
