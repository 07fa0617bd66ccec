// The Windows clock's zone rules, for real, and the timer engine across a
// resume from sleep.
#include "Win32Services.h"
#include "Win32Text.h"
#include "ZoneRules.h"
#include "Zones.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace vesperon::win32 {
namespace {

// The system's zones by their key names (reading them is slow: once).
std::map<std::string, DYNAMIC_TIME_ZONE_INFORMATION> SystemZones() {
    std::map<std::string, DYNAMIC_TIME_ZONE_INFORMATION> zones;
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    for (DWORD index = 0; EnumDynamicTimeZoneInformation(index, &zone) == ERROR_SUCCESS; ++index) {
        zones.emplace(Narrow(zone.TimeZoneKeyName), zone);
    }
    return zones;
}

bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The same table the window's tests run in virtual time, here through the
// system's own zone functions and its zone database, the zone given per
// case.
TEST(ZoneRules, LocalTimesResolveByTheSystemsZoneRules) {
    const auto zones = SystemZones();
    for (const vesperon::testing::ZoneCase& c : vesperon::testing::ZoneCases()) {
        SCOPED_TRACE(c.what);
        const auto zone = zones.find(c.windowsZone);
        ASSERT_NE(zone, zones.end()) << "no zone " << c.windowsZone;
        EXPECT_EQ(InstantOfLocal(MomentOfLocalWallMs(c.localWall), &zone->second), c.expected);
    }
}

std::string ZoneInTz() {
    wchar_t tz[64] = L"";
    return GetEnvironmentVariableW(L"TZ", tz, 64) == 0 ? std::string() : Narrow(tz);
}

bool WineWithLordHowe() {
    return UnderWine() && ZoneInTz() == "Australia/Lord_Howe";
}

// The zone the system is set to (under Wine: the TZ variable), for the
// cases of that zone; run once per zone, with TZ set.
TEST(ZoneRules, TheSystemsZoneResolvesTheCasesOfItsZone) {
    std::vector<vesperon::testing::ZoneCase> cases = vesperon::testing::ZoneCases();
    std::erase_if(cases, [](const auto& c) { return c.zone().name != ZoneInTz(); });
    if (cases.empty()) GTEST_SKIP() << "TZ names none of the table's zones";
    if (WineWithLordHowe()) GTEST_SKIP() << "Wine has this zone wrong: see UnderWineLordHoweShiftsAWholeHour";
    for (const vesperon::testing::ZoneCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InstantOfLocal(MomentOfLocalWallMs(c.localWall), nullptr), c.expected);
    }
}

// Wine 8 takes Lord Howe Island, set as the system's zone, for one whose
// clocks move a whole hour, with no rules by year; the conversion follows
// what the system says, so only its standard-time cases come out right.
TEST(ZoneRules, UnderWineLordHoweShiftsAWholeHour) {
    if (!WineWithLordHowe()) GTEST_SKIP() << "only Wine set to Australia/Lord_Howe";
    TIME_ZONE_INFORMATION rules{};
    EXPECT_FALSE(GetTimeZoneInformationForYear(2024, nullptr, &rules));
    GetTimeZoneInformation(&rules);
    EXPECT_EQ(rules.Bias, -630);
    EXPECT_EQ(rules.DaylightBias, -60) << "Wine has a whole hour for the real half hour";
    for (const vesperon::testing::ZoneCase& c : vesperon::testing::ZoneCases()) {
        if (c.zone().name != ZoneInTz() || c.expected.first != c.localWall - 630 * kMsPerMinute) continue;
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InstantOfLocal(MomentOfLocalWallMs(c.localWall), nullptr), c.expected);
    }
    // The half hour skipped on 6 October 2024 reads as an ordinary time.
    const std::int64_t skipped = vesperon::testing::UtcInstant(2024, 10, 6, 2, 15);
    EXPECT_EQ(InstantOfLocal(MomentOfLocalWallMs(skipped), nullptr).kind, LocalInstant::Kind::Unique);
}

TEST(ZoneRules, TheSystemsOwnZoneAndClockAgreeWithTheLocalClock) {
    Win32Clock clock;
    const Instant before = CurrentInstant();
    const LocalInstant now = clock.InstantOf(TruncateToSecond(clock.LocalNow()));
    const Instant after = clock.UtcNow();
    EXPECT_NE(now.kind, LocalInstant::Kind::Skipped);
    EXPECT_GE(now.first, before - 1'000);
    EXPECT_LE(now.first, after);
}

// A period that ends while the computer sleeps ticks when it resumes: the
// engine checks its deadlines on the resume broadcast, against a clock that
// counted the sleep.
TEST(Win32TimerEngine, ChecksItsDeadlinesOnResume) {
    ULONGLONG clock = 1'000'000'000; // microseconds
    TimerApi api;
    api.now = [&clock] { return clock; };
    Win32TimerEngine engine(GetModuleHandleW(nullptr), USER_TIMER_MAXIMUM, api);
    int ticks = 0;
    const auto id = engine.Start(600'000, [&] { ++ticks; });
    clock += 200'000'000;
    EXPECT_EQ(engine.Elapsed(id), 200'000u);
    SendMessageW(engine.Window(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    EXPECT_EQ(ticks, 0) << "not due yet";
    clock += 500'000'000; // asleep past the end of the period
    SendMessageW(engine.Window(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    EXPECT_EQ(ticks, 1);
    // The next period follows on from the end of the one that ended.
    EXPECT_EQ(engine.Elapsed(id), 100'000u);
    engine.Stop(id);
}

} // namespace
} // namespace vesperon::win32
