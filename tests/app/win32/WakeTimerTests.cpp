// The wake for the moment against a recording waitable timer, and against
// the system's own: Wine has no sleep to wake from, and says so as a real
// Windows that cannot wake does (the timer is set, the last error says the
// resume is not to be had), so a real wake is seen only on real hardware.
#include "ExecutionState.h"
#include "WakeTimer.h"

#include "Moments.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesperon::win32 {
namespace {

// What the seam was asked, in order: "create", "set DUE" (the due time as
// SetWaitableTimer took it, when it is an absolute one-shot resume with no
// completion routine), "cancel", "close".
std::vector<std::string>* calls = nullptr;
// What SetWaitableTimer answers: FALSE, or TRUE with this last error left
// (ERROR_SUCCESS as a system that can wake).
bool setFails = false;
DWORD setLastError = ERROR_SUCCESS;
bool createFails = false;

const auto kTimer = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7E));

HANDLE WINAPI RecordCreate(LPSECURITY_ATTRIBUTES, LPCWSTR name, DWORD, DWORD access) {
    calls->push_back(name == nullptr && (access & TIMER_MODIFY_STATE) != 0 ? "create" : "create what?");
    return createFails ? nullptr : kTimer;
}
BOOL WINAPI RecordSet(HANDLE timer, const LARGE_INTEGER* due, LONG period, PTIMERAPCROUTINE routine, LPVOID,
                      BOOL resume) {
    const bool wake = timer == kTimer && due->QuadPart > 0 && period == 0 && routine == nullptr && resume == TRUE;
    calls->push_back((wake ? "set " : "set what? ") + std::to_string(due->QuadPart));
    if (setFails) return FALSE;
    // A successful call leaves the last error alone unless it has
    // something to say.
    if (setLastError != ERROR_SUCCESS) SetLastError(setLastError);
    return TRUE;
}
BOOL WINAPI RecordCancel(HANDLE timer) {
    calls->push_back(timer == kTimer ? "cancel" : "cancel what?");
    return TRUE;
}
BOOL WINAPI RecordClose(HANDLE timer) {
    calls->push_back(timer == kTimer ? "close" : "close what?");
    return TRUE;
}

struct Wake : ::testing::Test {
    Wake() {
        calls = &seen;
        setFails = createFails = false;
        setLastError = ERROR_SUCCESS;
    }
    ~Wake() override { calls = nullptr; }
    std::vector<std::string> Seen() {
        std::vector<std::string> since;
        since.swap(seen);
        return since;
    }
    static std::string Set(Instant at) { return "set " + std::to_string(AbsoluteDueTimeOf(at)); }

    std::vector<std::string> seen;
    WakeTimerApi api{&RecordCreate, &RecordSet, &RecordCancel, &RecordClose};
};

using Calls = std::vector<std::string>;

// 18 December 2026, 22:59 UTC: a minute before a shutdown at 23:00.
const Instant kAt = testing::UtcInstant(2026, 12, 18, 22, 59);

// The due time is the instant as the system counts absolute time: the
// same FILETIME the system's own conversion gives for that UTC time.
TEST_F(Wake, TheDueTimeIsTheInstantInTheSystemsAbsoluteUtcTime) {
    SYSTEMTIME utc{};
    utc.wYear = 2026;
    utc.wMonth = 12;
    utc.wDay = 18;
    utc.wHour = 22;
    utc.wMinute = 59;
    FILETIME file{};
    ASSERT_NE(SystemTimeToFileTime(&utc, &file), FALSE);
    ULARGE_INTEGER expected{};
    expected.LowPart = file.dwLowDateTime;
    expected.HighPart = file.dwHighDateTime;
    EXPECT_EQ(AbsoluteDueTimeOf(kAt), static_cast<std::int64_t>(expected.QuadPart));
    EXPECT_EQ(AbsoluteDueTimeOf(kAt + 1), AbsoluteDueTimeOf(kAt) + 10'000) << "100 ns to the millisecond";
}

TEST_F(Wake, IsSetMovedAndCancelledOnOneTimer) {
    {
        WakeTimer wake(api);
        EXPECT_EQ(Seen(), Calls{}) << "no timer before the first wake";
        wake.WakeAt(kAt);
        EXPECT_TRUE(wake.Set());
        wake.WakeAt(kAt + 10 * kMsPerMinute); // Postpone
        wake.WakeAt(std::nullopt);                // disarmed
        EXPECT_FALSE(wake.Set());
        wake.WakeAt(std::nullopt); // nothing set: nothing to cancel
        wake.WakeAt(kAt + kMsPerHour); // armed again
        EXPECT_EQ(Seen(), (Calls{"create", Set(kAt), Set(kAt + 10 * kMsPerMinute), "cancel",
                                 Set(kAt + kMsPerHour)}));
    }
    EXPECT_EQ(Seen(), Calls{"close"}) << "the timer goes with the program";
}

// A system that cannot wake answers so after a call that succeeded; the
// timer is then given up, and the program goes on as without one.
TEST_F(Wake, WhereTheSystemCannotWakeTheTimerIsGivenUp) {
    struct Case {
        const char* what;
        bool fails;
        DWORD lastError;
    };
    const Case cases[] = {
        {"not supported", false, kErrorNotSupported},
        {"the resume ignored, as Wine says", false, kErrorTimerResumeIgnored},
        {"the call refused", true, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setFails = c.fails;
        setLastError = c.lastError;
        WakeTimer wake(api);
        wake.WakeAt(kAt);
        EXPECT_FALSE(wake.Set());
        EXPECT_EQ(Seen(), (Calls{"create", Set(kAt), "cancel", "close"}));
        wake.WakeAt(std::nullopt); // disarmed: nothing left to cancel
        EXPECT_EQ(Seen(), Calls{});
    }
}

// The answer comes as the last error, which a successful call leaves as it
// was: an error from before must not pass for it.
TEST_F(Wake, AnOlderErrorIsNotTakenForTheSystemsAnswer) {
    WakeTimer wake(api);
    SetLastError(kErrorNotSupported);
    wake.WakeAt(kAt);
    EXPECT_TRUE(wake.Set());
    EXPECT_EQ(Seen(), (Calls{"create", Set(kAt)}));
}

TEST_F(Wake, NoTimerToBeHadChangesNothing) {
    createFails = true;
    WakeTimer wake(api);
    wake.WakeAt(kAt);
    wake.WakeAt(std::nullopt);
    EXPECT_FALSE(wake.Set());
    EXPECT_EQ(Seen(), Calls{"create"});
}

// Wine's own timer: set, but with no resume to give.
TEST_F(Wake, WinesTimerHasNoResumeToGive) {
    WakeTimer wake;
    wake.WakeAt(testing::UtcInstant(2040, 1, 1, 0));
    EXPECT_FALSE(wake.Set()) << "this system can wake from sleep";
}

// The hold's binding gives the model's wake to its timer.
TEST_F(Wake, TheHoldsBindingWakesAsTheModelAsks) {
    ExecutionStateApi noSystem{[](EXECUTION_STATE) -> EXECUTION_STATE { return ES_CONTINUOUS; },
                               [](HANDLE, LPCGUID, DWORD) -> HPOWERNOTIFY { return nullptr; },
                               [](HPOWERNOTIFY) -> BOOL { return TRUE; }, nullptr, nullptr, nullptr,
                               [](HANDLE) -> BOOL { return TRUE; }};
    ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), noSystem, api);
    awake.HoldOffIdleSleep("Shutdown at 23:00");
    awake.WakeAt(kAt);
    EXPECT_TRUE(awake.WakeSet());
    awake.AllowIdleSleep();
    awake.WakeAt(std::nullopt);
    EXPECT_FALSE(awake.WakeSet());
    EXPECT_EQ(Seen(), (Calls{"create", Set(kAt), "cancel"}));
}

} // namespace
} // namespace vesperon::win32
