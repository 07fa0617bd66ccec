// The Windows clock's zone rules, for real, and the timer engine across a
// resume from sleep.
#include "MomentConversion.h"
#include "Win32Clock.h"
#include "Win32TimerEngine.h"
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

// With "Adjust for daylight saving time automatically" off, the clock keeps
// standard time all year, although the zone's rules for the year still
// hold the daylight period: the table's local times, each in its zone
// with daylight saving switched off, are all ordinary times at the zone's
// standard offset, the skipped and the repeated hours too.
TEST(ZoneRules, WithDaylightSavingSwitchedOffTheOffsetIsTheStandardOneAllYear) {
    const std::map<std::string, std::int64_t> standardMinutes = {
        {"W. Europe Standard Time", 60}, {"AUS Eastern Standard Time", 600}, {"Lord Howe Standard Time", 630}};
    const auto zones = SystemZones();
    for (const vesperon::testing::ZoneCase& c : vesperon::testing::ZoneCases()) {
        SCOPED_TRACE(c.what);
        const auto entry = zones.find(c.windowsZone);
        ASSERT_NE(entry, zones.end()) << "no zone " << c.windowsZone;
        DYNAMIC_TIME_ZONE_INFORMATION zone = entry->second;
        zone.DynamicDaylightTimeDisabled = TRUE;
        const std::int64_t standardMs = standardMinutes.at(c.windowsZone) * kMsPerMinute;
        const Instant expected = c.localWall - standardMs;
        EXPECT_EQ(InstantOfLocal(MomentOfLocalWallMs(c.localWall), &zone),
                  (LocalInstant{LocalInstant::Kind::Unique, expected}));
        EXPECT_EQ(ZoneOffsetMsAt(&zone, expected), standardMs);
    }
}

std::string ZoneInTz() {
    wchar_t tz[64] = L"";
    return GetEnvironmentVariableW(L"TZ", tz, 64) == 0 ? std::string() : Narrow(tz);
}

bool WineWithLordHowe() {
    return UnderWine() && ZoneInTz() == "Australia/Lord_Howe";
}

// The cases of the table in the zone TZ names.
std::vector<vesperon::testing::ZoneCase> CasesOfTheZoneInTz() {
    std::vector<vesperon::testing::ZoneCase> cases = vesperon::testing::ZoneCases();
    std::erase_if(cases, [](const auto& c) { return c.zone().name != ZoneInTz(); });
    return cases;
}

constexpr std::int64_t kLordHoweStandardMs = 630 * kMsPerMinute;

bool InLordHowesStandardTime(const vesperon::testing::ZoneCase& c) {
    return c.expected.kind == LocalInstant::Kind::Unique && c.expected.first == c.localWall - kLordHoweStandardMs;
}

// The tests below run once per zone, with TZ set (CMake's win32.zone.*
// tests), and are kept out of the run without it.

// The zone the system is set to (under Wine: the TZ variable), for the
// cases of that zone.
TEST(ZoneRules, TheSystemsZoneResolvesTheCasesOfItsZone) {
    const std::vector<vesperon::testing::ZoneCase> cases = CasesOfTheZoneInTz();
    ASSERT_FALSE(cases.empty()) << "TZ names none of the table's zones";
    ASSERT_FALSE(WineWithLordHowe()) << "Wine has this zone wrong: the UnderWineLordHowe tests say how";
    for (const vesperon::testing::ZoneCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InstantOfLocal(MomentOfLocalWallMs(c.localWall), nullptr), c.expected);
    }
}

// Wine 8 takes Lord Howe Island, set as the system's zone, for one whose
// clocks move a whole hour, with no rules by year; the conversion follows
// what the system says, so only its standard-time cases come out right.
TEST(ZoneRules, UnderWineLordHoweShiftsAWholeHour) {
    ASSERT_TRUE(WineWithLordHowe()) << "only for Wine set to Australia/Lord_Howe";
    TIME_ZONE_INFORMATION rules{};
    EXPECT_FALSE(GetTimeZoneInformationForYear(2024, nullptr, &rules));
    GetTimeZoneInformation(&rules);
    EXPECT_EQ(rules.Bias, -630);
    EXPECT_EQ(rules.DaylightBias, -60) << "Wine has a whole hour for the real half hour";
    for (const vesperon::testing::ZoneCase& c : CasesOfTheZoneInTz()) {
        if (!InLordHowesStandardTime(c)) continue;
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InstantOfLocal(MomentOfLocalWallMs(c.localWall), nullptr), c.expected);
    }
    // The half hour skipped on 6 October 2024 reads as an ordinary time.
    const std::int64_t skipped = vesperon::testing::UtcInstant(2024, 10, 6, 2, 15);
    EXPECT_EQ(InstantOfLocal(MomentOfLocalWallMs(skipped), nullptr).kind, LocalInstant::Kind::Unique);
}

// The gap: Lord Howe's half-hour daylight saving cannot be checked under
// Wine in the system's zone. Wine's database has the zone right (the
// table's test above reads it there, with its half hour), but the zone
// Wine makes of TZ has no key name, so nothing leads from the system's zone
// to that entry. Those cases are held instead to Wine's own conversion of
// the system's zone, whole hour and all: the program follows the system.
// Once Wine names the zone, this test fails, and Lord Howe joins the
// others in TheSystemsZoneResolvesTheCasesOfItsZone.
TEST(ZoneRules, UnderWineLordHowesHalfHourDaylightFollowsWinesWholeHour) {
    ASSERT_TRUE(WineWithLordHowe()) << "only for Wine set to Australia/Lord_Howe";
    DYNAMIC_TIME_ZONE_INFORMATION system{};
    GetDynamicTimeZoneInformation(&system);
    EXPECT_STREQ(system.TimeZoneKeyName, L"") << "Wine names the zone now: check its cases for real";
    const auto zones = SystemZones();
    const auto entry = zones.find("Lord Howe Standard Time");
    ASSERT_NE(entry, zones.end());
    EXPECT_EQ(entry->second.DaylightBias, -30) << "the database has the half hour";

    std::size_t daylightCases = 0;
    for (const vesperon::testing::ZoneCase& c : CasesOfTheZoneInTz()) {
        if (InLordHowesStandardTime(c)) continue;
        SCOPED_TRACE(c.what);
        ++daylightCases;
        const LocalInstant converted = InstantOfLocal(MomentOfLocalWallMs(c.localWall), nullptr);
        const SYSTEMTIME local = SystemTimeOf(MomentOfLocalWallMs(c.localWall));
        SYSTEMTIME universal{};
        ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal));
        const Instant wine = LocalWallMsOf(MomentOf(universal));
        switch (converted.kind) {
        case LocalInstant::Kind::Unique:
            EXPECT_EQ(converted.first, wine);
            break;
        case LocalInstant::Kind::Repeated: // Wine gives one of the two, a whole hour apart
            EXPECT_TRUE(wine == converted.first || wine == converted.first + kMsPerHour) << wine;
            break;
        case LocalInstant::Kind::Skipped: { // Wine's answer does not come back to it
            SYSTEMTIME back{};
            ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &universal, &back));
            EXPECT_NE(LocalWallMsOf(MomentOf(back)), c.localWall);
            break;
        }
        }
    }
    EXPECT_GT(daylightCases, 0U);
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
