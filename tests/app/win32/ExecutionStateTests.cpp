// The idle-sleep hold against a recording power manager, and the lid's
// notifications sent as the power manager sends them: Wine has no lid and
// no power requests (its PowerCreateRequest is a stub that fails), so what
// a laptop's lid does, and what `powercfg /requests` would list, is seen
// here only.
#include "ExecutionState.h"

#include "Win32Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vesperon::win32 {
namespace {

// What the seam was asked, in order: "hold" and "allow" (the execution
// state), "create REASON as N" (a power request made, N its handle, or
// "refused"), "set N", "clear N", "close N" (the power request's), "listen"
// and "stop" (the lid's notifications).
std::vector<std::string>* calls = nullptr;
bool refuseCreate = false; // PowerCreateRequest answers INVALID_HANDLE_VALUE
bool refuseSet = false;    // PowerSetRequest fails
std::uintptr_t requestsMade = 0;

EXECUTION_STATE RecordState(EXECUTION_STATE flags) {
    calls->push_back(flags == (ES_CONTINUOUS | ES_SYSTEM_REQUIRED) ? "hold" : flags == ES_CONTINUOUS ? "allow" : "other");
    return ES_CONTINUOUS;
}
int lidRegistrations = 0;
HPOWERNOTIFY RecordRegistration(HANDLE, LPCGUID setting, DWORD flags) {
    // GUID_LIDSWITCH_STATE_CHANGE, to a window.
    const GUID lid{0xBA3E0F4D, 0xB817, 0x4094, {0xA2, 0xD1, 0xD5, 0x63, 0x79, 0xE6, 0xA0, 0xF3}};
    calls->push_back(IsEqualGUID(*setting, lid) && flags == DEVICE_NOTIFY_WINDOW_HANDLE ? "listen" : "listen to what?");
    return reinterpret_cast<HPOWERNOTIFY>(static_cast<std::uintptr_t>(++lidRegistrations));
}
BOOL RecordUnregistration(HPOWERNOTIFY) {
    calls->push_back("stop");
    return TRUE;
}

std::string Number(HANDLE request) { return std::to_string(reinterpret_cast<std::uintptr_t>(request)); }

HANDLE WINAPI RecordCreate(PREASON_CONTEXT context) {
    // Only a plain text of this version is what powercfg shows as given.
    const bool simple = context->Version == POWER_REQUEST_CONTEXT_VERSION &&
                        context->Flags == POWER_REQUEST_CONTEXT_SIMPLE_STRING;
    const std::string reason = simple ? Narrow(context->Reason.SimpleReasonString) : "(not a simple string)";
    if (refuseCreate) {
        calls->push_back("create " + reason + " refused");
        return INVALID_HANDLE_VALUE;
    }
    const auto request = reinterpret_cast<HANDLE>(++requestsMade);
    calls->push_back("create " + reason + " as " + Number(request));
    return request;
}
BOOL WINAPI RecordSet(HANDLE request, POWER_REQUEST_TYPE type) {
    calls->push_back((type == PowerRequestSystemRequired ? "set " : "set what? ") + Number(request));
    return refuseSet ? FALSE : TRUE;
}
BOOL WINAPI RecordClear(HANDLE request, POWER_REQUEST_TYPE type) {
    calls->push_back((type == PowerRequestSystemRequired ? "clear " : "clear what? ") + Number(request));
    return TRUE;
}
BOOL WINAPI RecordClose(HANDLE request) {
    calls->push_back("close " + Number(request));
    return TRUE;
}

constexpr GUID kLid{0xBA3E0F4D, 0xB817, 0x4094, {0xA2, 0xD1, 0xD5, 0x63, 0x79, 0xE6, 0xA0, 0xF3}};
// GUID_ACDC_POWER_SOURCE: another setting, which must change nothing.
constexpr GUID kPowerSource{0x5D3E9A59, 0xE9D5, 0x4B00, {0xA6, 0xBD, 0xFF, 0x34, 0xFF, 0x51, 0x65, 0x48}};

struct IdleSleepHold : ::testing::Test {
    IdleSleepHold() {
        calls = &seen;
        refuseCreate = refuseSet = false;
        requestsMade = 0;
    }
    ~IdleSleepHold() override { calls = nullptr; }

    // The lid's state as the system reports it, to the window it reports to.
    void Lid(ExecutionStateKeepAwake& awake, DWORD open, const GUID& setting = kLid) {
        ASSERT_NE(awake.NotificationWindow(), nullptr);
        struct {
            POWERBROADCAST_SETTING header;
            BYTE rest[sizeof(DWORD)];
        } message{};
        message.header.PowerSetting = setting;
        message.header.DataLength = sizeof(DWORD);
        CopyMemory(message.header.Data, &open, sizeof open);
        SendMessageW(awake.NotificationWindow(), WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE,
                     reinterpret_cast<LPARAM>(&message));
    }
    // What was asked since the last look.
    std::vector<std::string> Seen() {
        std::vector<std::string> since;
        since.swap(seen);
        return since;
    }

    std::vector<std::string> seen;
    // A system with power requests, and one without them (before Windows 7).
    ExecutionStateApi requests{&RecordState, &RecordRegistration, &RecordUnregistration,
                               &RecordCreate, &RecordSet, &RecordClear, &RecordClose};
    ExecutionStateApi noRequests{&RecordState, &RecordRegistration, &RecordUnregistration,
                                 nullptr, nullptr, nullptr, &RecordClose};
};

using Calls = std::vector<std::string>;

TEST_F(IdleSleepHold, APowerRequestSaysWhatComesWhenAndIsRenewedBeforeTheOldOneGoes) {
    ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), requests);
    awake.HoldOffIdleSleep("Shutdown at 23:00");
    EXPECT_EQ(Seen(), (Calls{"listen", "create Vesperon: Shutdown at 23:00 as 1", "set 1"}));
    awake.RenewHold("Shutdown at 23:10");
    EXPECT_EQ(Seen(), (Calls{"create Vesperon: Shutdown at 23:10 as 2", "set 2", "clear 1", "close 1"}));
    awake.AllowIdleSleep();
    EXPECT_EQ(Seen(), (Calls{"stop", "clear 2", "close 2"}));
    awake.HoldOffIdleSleep("Restart at 07:00");
    EXPECT_EQ(Seen(), (Calls{"listen", "create Vesperon: Restart at 07:00 as 3", "set 3"}));
}

TEST_F(IdleSleepHold, WithThePowerRequestTheLidClosedLetsGoAndOpenHoldsAgain) {
    ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), requests);
    awake.HoldOffIdleSleep("Shutdown at 23:00");
    Lid(awake, 1); // the state the system reports at once
    Lid(awake, 0); // closed
    EXPECT_EQ(Seen(), (Calls{"listen", "create Vesperon: Shutdown at 23:00 as 1", "set 1", "clear 1"}));
    awake.RenewHold("Shutdown at 23:10"); // renewed while closed: made, not set
    Lid(awake, 0, kPowerSource);
    EXPECT_EQ(Seen(), (Calls{"create Vesperon: Shutdown at 23:10 as 2", "close 1"}));
    Lid(awake, 1); // opened: the renewed one is held
    awake.AllowIdleSleep();
    EXPECT_EQ(Seen(), (Calls{"set 2", "stop", "clear 2", "close 2"}));
}

// Where the system has no power requests, or refuses one, the execution
// state holds instead, and is let go the same way.
TEST_F(IdleSleepHold, FallsBackToTheExecutionStateWhereThereIsNoPowerRequest) {
    {
        SCOPED_TRACE("no power requests");
        ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), noRequests);
        awake.HoldOffIdleSleep("Shutdown at 23:00");
        awake.RenewHold("Shutdown at 23:10"); // already held: nothing more to ask
        awake.AllowIdleSleep();
        EXPECT_EQ(Seen(), (Calls{"listen", "hold", "stop", "allow"}));
    }
    {
        SCOPED_TRACE("PowerCreateRequest refused");
        refuseCreate = true;
        ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), requests);
        awake.HoldOffIdleSleep("Shutdown at 23:00");
        awake.RenewHold("Shutdown at 23:10");
        awake.AllowIdleSleep();
        EXPECT_EQ(Seen(), (Calls{"listen", "create Vesperon: Shutdown at 23:00 refused", "hold",
                                 "create Vesperon: Shutdown at 23:10 refused", "stop", "allow"}));
    }
    {
        SCOPED_TRACE("PowerSetRequest refused");
        refuseCreate = false;
        refuseSet = true;
        ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), requests);
        awake.HoldOffIdleSleep("Shutdown at 23:00");
        awake.AllowIdleSleep();
        EXPECT_EQ(Seen(), (Calls{"listen", "create Vesperon: Shutdown at 23:00 as 1", "set 1", "hold", "stop",
                                 "allow", "close 1"}));
    }
    {
        SCOPED_TRACE("refused first, then granted");
        refuseSet = false;
        refuseCreate = true;
        ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), requests);
        awake.HoldOffIdleSleep("Shutdown at 23:00");
        refuseCreate = false;
        awake.RenewHold("Shutdown at 23:10"); // the request held, then the state let go
        awake.AllowIdleSleep();
        EXPECT_EQ(Seen(), (Calls{"listen", "create Vesperon: Shutdown at 23:00 refused", "hold",
                                 "create Vesperon: Shutdown at 23:10 as 2", "set 2", "allow", "stop", "clear 2",
                                 "close 2"}));
    }
}

// Wine 8's PowerCreateRequest is a stub that answers INVALID_HANDLE_VALUE
// (not null): the system's own refusal falls back too.
TEST_F(IdleSleepHold, TheSystemsOwnRefusalFallsBackToTheExecutionState) {
    ExecutionStateApi system{&RecordState, &RecordRegistration, &RecordUnregistration};
    ASSERT_NE(system.powerCreateRequest, nullptr) << "kernel32 has PowerCreateRequest";
    REASON_CONTEXT probe{};
    probe.Version = POWER_REQUEST_CONTEXT_VERSION;
    probe.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
    wchar_t text[] = L"probe";
    probe.Reason.SimpleReasonString = text;
    const HANDLE request = system.powerCreateRequest(&probe);
    if (request != INVALID_HANDLE_VALUE) {
        CloseHandle(request);
        GTEST_SKIP() << "this system grants power requests";
    }
    ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), system);
    awake.HoldOffIdleSleep("Shutdown at 23:00");
    awake.AllowIdleSleep();
    EXPECT_EQ(Seen(), (Calls{"listen", "hold", "stop", "allow"}));
}

TEST_F(IdleSleepHold, WhileArmedTheLidClosedLetsGoAndOpenHoldsAgain) {
    ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), noRequests);
    EXPECT_EQ(awake.NotificationWindow(), nullptr) << "nothing listens before the first arming";
    awake.HoldOffIdleSleep("Shutdown at 23:00");
    Lid(awake, 1);               // the state the system reports at once
    Lid(awake, 0);               // closed
    Lid(awake, 0, kPowerSource); // not the lid
    Lid(awake, 0);               // closed still
    Lid(awake, 1);               // opened
    awake.AllowIdleSleep();
    EXPECT_EQ(seen, (Calls{"listen", "hold", "allow", "hold", "stop", "allow"}));
}

TEST_F(IdleSleepHold, ArmedWithTheLidClosedHoldsOnlyOnceItOpens) {
    ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), noRequests);
    awake.HoldOffIdleSleep("Restart at 07:00");
    Lid(awake, 0); // an external screen, the lid shut
    Lid(awake, 1);
    awake.AllowIdleSleep();
    EXPECT_EQ(seen, (Calls{"listen", "hold", "allow", "hold", "stop", "allow"}));
}

TEST_F(IdleSleepHold, DisarmedWithTheLidClosedLetsGoOnceAndForgetsTheLid) {
    ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), noRequests);
    awake.HoldOffIdleSleep("Shutdown at 23:00");
    Lid(awake, 0);
    awake.AllowIdleSleep(); // already let go: not asked twice
    Lid(awake, 1);          // a notification late in the queue holds nothing
    awake.HoldOffIdleSleep("Shutdown at 23:30");
    EXPECT_EQ(seen, (Calls{"listen", "hold", "allow", "stop", "listen", "hold"}));
}

TEST_F(IdleSleepHold, ArmedAgainAfterADisarmWithTheLidClosedHoldsBeforeTheLidIsHeardFrom) {
    ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), noRequests);
    awake.HoldOffIdleSleep("Shutdown at 23:00");
    Lid(awake, 0);
    awake.AllowIdleSleep();
    // No word from the lid in between: what it said before the disarm is
    // no reason to let go now.
    awake.HoldOffIdleSleep("Shutdown at 23:30");
    EXPECT_EQ(seen, (Calls{"listen", "hold", "allow", "stop", "listen", "hold"}));
}

} // namespace
} // namespace vesperon::win32
