// The idle-sleep hold against a recording execution state, and the lid's
// notifications sent as the power manager sends them: Wine has no lid, so
// what a laptop's lid does is seen here only.
#include "ExecutionState.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vesperon::win32 {
namespace {

// What the seam was asked, in order: "hold", "allow", "listen", "stop".
std::vector<std::string>* calls = nullptr;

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

struct IdleSleepHold : ::testing::Test {
    IdleSleepHold() { calls = &seen; }
    ~IdleSleepHold() override { calls = nullptr; }

    // The lid's state as the system reports it, to the window it reports to.
    void Lid(ExecutionStateKeepAwake& awake, DWORD open, const GUID& setting) {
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

    std::vector<std::string> seen;
    ExecutionStateApi api{&RecordState, &RecordRegistration, &RecordUnregistration};
};

constexpr GUID kLid{0xBA3E0F4D, 0xB817, 0x4094, {0xA2, 0xD1, 0xD5, 0x63, 0x79, 0xE6, 0xA0, 0xF3}};
// GUID_ACDC_POWER_SOURCE: another setting, which must change nothing.
constexpr GUID kPowerSource{0x5D3E9A59, 0xE9D5, 0x4B00, {0xA6, 0xBD, 0xFF, 0x34, 0xFF, 0x51, 0x65, 0x48}};

TEST_F(IdleSleepHold, WhileArmedTheLidClosedLetsGoAndOpenHoldsAgain) {
    ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), api);
    EXPECT_EQ(awake.NotificationWindow(), nullptr) << "nothing listens before the first arming";
    awake.HoldOffIdleSleep("Shutdown at 23:00");
    Lid(awake, 1, kLid);          // the state the system reports at once
    Lid(awake, 0, kLid);          // closed
    Lid(awake, 0, kPowerSource);  // not the lid
    Lid(awake, 0, kLid);          // closed still
    Lid(awake, 1, kLid);          // opened
    awake.AllowIdleSleep();
    EXPECT_EQ(seen, (std::vector<std::string>{"listen", "hold", "allow", "hold", "stop", "allow"}));
}

TEST_F(IdleSleepHold, ArmedWithTheLidClosedHoldsOnlyOnceItOpens) {
    ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), api);
    awake.HoldOffIdleSleep("Restart at 07:00");
    Lid(awake, 0, kLid); // an external screen, the lid shut
    Lid(awake, 1, kLid);
    awake.AllowIdleSleep();
    EXPECT_EQ(seen, (std::vector<std::string>{"listen", "hold", "allow", "hold", "stop", "allow"}));
}

TEST_F(IdleSleepHold, DisarmedWithTheLidClosedLetsGoOnceAndForgetsTheLid) {
    ExecutionStateKeepAwake awake(GetModuleHandleW(nullptr), api);
    awake.HoldOffIdleSleep("Shutdown at 23:00");
    Lid(awake, 0, kLid);
    awake.AllowIdleSleep(); // already let go: not asked twice
    Lid(awake, 1, kLid);    // a notification late in the queue holds nothing
    awake.HoldOffIdleSleep("Shutdown at 23:30");
    EXPECT_EQ(seen, (std::vector<std::string>{"listen", "hold", "allow", "stop", "listen", "hold"}));
}

} // namespace
} // namespace vesperon::win32
