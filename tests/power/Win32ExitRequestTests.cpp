// The exit request over a recording fake of the system calls: which
// calls are made, in which order, with which arguments.
#include "ModelInterfaces.h"
#include "Win32ExitRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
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
    // What ExitWindowsEx's refusal leaves as the last error.
    std::uint32_t exitError = 5;
    // What InitiateShutdownW answers, one call after another (0 accepted,
    // else the system's error); the last answer stands for any later call.
    std::vector<std::uint32_t> initiateAnswers{kErrorSuccess};
    // Not the usual 19, so a hard-coded identifier would show.
    Luid shutdownLuid{0x12345678, -2};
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
        const std::size_t answer = std::min(initiateCalls_++, initiateAnswers.size() - 1);
        return initiateAnswers[answer];
    }
    bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) override {
        calls.push_back("ExitWindowsEx(" + Hex(flags) + ", " + Hex(reason) + ")");
        return exitAccepted;
    }
    std::uint32_t LastError() override { return exitError; }
    // The system's words for the codes the tests use; none for the rest.
    std::string SystemMessage(std::uint32_t code) override {
        switch (code) {
        case 5: return "Access is denied.";
        case kErrorCallNotImplemented: return "Not implemented.";
        case kErrorShutdownIsScheduled: return "A system shutdown has already been scheduled.";
        default: return {};
        }
    }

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
    std::size_t initiateCalls_ = 0;
};

const std::string kOpen = "OpenProcessToken(process, 0x28)";
const std::string kLookUp = "LookupPrivilegeValueA(null, \"SeShutdownPrivilege\")";
const std::string kAdjust = "AdjustTokenPrivileges(token, disableAll=false, count=1, luid=305419896:-2, attributes=2, "
                            "bufferLength=16, previousState=aligned buffer, returnLength=0)";
const std::string kClose = "CloseHandle(token)";

// The requests as the system receives them: InitiateShutdownW with this
// session and the others forced (0x01 | 0x02) and power off with the
// updates installed (0x08 | 0x40) or restart (0x04); ExitWindowsEx's power
// off or reboot, forced; both with the planned reason "other"
// (0x80000000), never 0.
const std::string kInitiatePowerOff = "InitiateShutdownW(0x4B, 0x80000000)";
const std::string kInitiateRestart = "InitiateShutdownW(0x07, 0x80000000)";
// The same, overriding another program's grace period (0x20).
const std::string kInitiatePowerOffNow = "InitiateShutdownW(0x6B, 0x80000000)";
const std::string kInitiateRestartNow = "InitiateShutdownW(0x27, 0x80000000)";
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

constexpr std::uint32_t kAccessDenied = 5;

// Every answer the system can give, through the seam: which requests it
// takes, whether the window closes as after success, and the sentence the
// error box shows. Where the system has no InitiateShutdownW (it is
// missing, or answers that it is not implemented, as Wine does), the same
// request goes to ExitWindowsEx. The computer already going down is what
// was asked for. Another program's shutdown scheduled for later is
// overridden, asked once more; any other answer is the system's refusal,
// and nothing more is asked.
struct AnswerCase {
    const char* what;
    std::uint32_t flags;
    std::vector<std::uint32_t> initiateAnswers;
    bool exitAccepted;
    std::uint32_t exitError;
    std::vector<std::string> expectedRequests;
    const char* expectedReason; // empty: accepted
};

TEST(RequestSystemExit, UnderstandsEachAnswerOfTheSystem) {
    const AnswerCase cases[] = {
        {"accepted", 0x0C, {kErrorSuccess}, true, 0, {kInitiatePowerOff}, ""},
        {"restart accepted", 0x06, {kErrorSuccess}, true, 0, {kInitiateRestart}, ""},
        {"not implemented, shutdown", 0x0C, {kErrorCallNotImplemented}, true, 0, {kInitiatePowerOff, kExitPowerOff}, ""},
        {"not implemented, restart", 0x06, {kErrorCallNotImplemented}, true, 0, {kInitiateRestart, kExitReboot}, ""},
        {"missing, shutdown", 0x0C, {kErrorProcNotFound}, true, 0, {kInitiatePowerOff, kExitPowerOff}, ""},
        {"missing, then refused", 0x06, {kErrorProcNotFound}, false, kAccessDenied, {kInitiateRestart, kExitReboot},
         "The system refused to restart: Access is denied. (system error 5)"},
        // The older request's own refusal is reported, for what was asked.
        {"not implemented, then refused", 0x0C, {kErrorCallNotImplemented}, false, kAccessDenied,
         {kInitiatePowerOff, kExitPowerOff}, "The system refused to shut down: Access is denied. (system error 5)"},
        {"not implemented, then a restart refused", 0x06, {kErrorCallNotImplemented}, false, kAccessDenied,
         {kInitiateRestart, kExitReboot}, "The system refused to restart: Access is denied. (system error 5)"},
        {"not implemented, then refused without words", 0x0C, {kErrorCallNotImplemented}, false, 1234,
         {kInitiatePowerOff, kExitPowerOff}, "The system refused to shut down (system error 1234)"},
        {"access denied", 0x0C, {kAccessDenied}, true, 0, {kInitiatePowerOff},
         "The system refused to shut down: Access is denied. (system error 5)"},
        {"a restart denied", 0x06, {kAccessDenied}, true, 0, {kInitiateRestart},
         "The system refused to restart: Access is denied. (system error 5)"},
        {"a shutdown already under way", 0x0C, {kErrorShutdownInProgress}, true, 0, {kInitiatePowerOff}, ""},
        {"a restart while one is under way", 0x06, {kErrorShutdownInProgress}, true, 0, {kInitiateRestart}, ""},
        {"under way, as the older request says", 0x0C, {kErrorCallNotImplemented}, false, kErrorShutdownInProgress,
         {kInitiatePowerOff, kExitPowerOff}, ""},
        {"another shutdown scheduled", 0x0C, {kErrorShutdownIsScheduled, kErrorSuccess}, true, 0,
         {kInitiatePowerOff, kInitiatePowerOffNow}, ""},
        {"another shutdown scheduled, restart", 0x06, {kErrorShutdownIsScheduled, kErrorSuccess}, true, 0,
         {kInitiateRestart, kInitiateRestartNow}, ""},
        {"scheduled, then under way", 0x0C, {kErrorShutdownIsScheduled, kErrorShutdownInProgress}, true, 0,
         {kInitiatePowerOff, kInitiatePowerOffNow}, ""},
        // Asked once more, never in a loop, and never the older way: the
        // system has the request.
        {"scheduled, and still scheduled", 0x0C, {kErrorShutdownIsScheduled}, true, 0,
         {kInitiatePowerOff, kInitiatePowerOffNow},
         "The system refused to shut down: A system shutdown has already been scheduled. (system error 1190)"},
        {"scheduled, then denied", 0x06, {kErrorShutdownIsScheduled, kAccessDenied}, true, 0,
         {kInitiateRestart, kInitiateRestartNow}, "The system refused to restart: Access is denied. (system error 5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingExitRequestCalls system;
        system.tokenOpens = false;
        system.initiateAnswers = c.initiateAnswers;
        system.exitAccepted = c.exitAccepted;
        system.exitError = c.exitError;
        const ExitResult result = RequestSystemExit(c.flags, system);
        std::vector<std::string> requests(system.calls.begin() + 2, system.calls.end()); // after the token's calls
        EXPECT_EQ(requests, c.expectedRequests);
        EXPECT_EQ(result.accepted, c.expectedReason[0] == '\0');
        EXPECT_EQ(result.reason, c.expectedReason);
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
    const char* const denied = "The system refused to shut down: Access is denied. (system error 5)";
    const ResultCase cases[] = {
        {"accepted", kPlatformWin32Nt, true, kErrorSuccess, true, ""},
        {"accepted without a token", kPlatformWin32Nt, false, kErrorSuccess, true, ""},
        {"accepted, not NT", 1, true, kErrorSuccess, true, ""},
        {"refused", kPlatformWin32Nt, true, kAccessDenied, false, denied},
        {"refused without a token", kPlatformWin32Nt, false, kAccessDenied, false, denied},
        {"refused, not NT", 0, true, kAccessDenied, false, denied},
    };
    for (const auto& c : cases) {
        RecordingExitRequestCalls system;
        system.platform = c.platform;
        system.tokenOpens = c.tokenOpens;
        system.initiateAnswers = {c.initiateAnswer};
        const ExitResult result = RequestSystemExit(0x0C, system);
        EXPECT_EQ(result.accepted, c.expectedAccepted) << c.what;
        EXPECT_EQ(result.reason, c.expectedReason) << c.what;
    }
}

} // namespace
} // namespace vesperon::power
