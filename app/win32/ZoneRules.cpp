// Local times become instants by the system's own zone rules, year by year
// (its dynamic rules, so past changes of a zone count), but not through
// TzSpecificLocalTimeToSystemTime(Ex): the Ex form is missing under Wine,
// where calling it aborts, and the plain one takes a skipped time for an
// ordinary one. The zone's offsets at instants around the time are asked
// for instead (from UTC to local time there is no doubt), and the core's
// ResolveLocalTime tells the skipped and the repeated times from them.
// With "Adjust for daylight saving time automatically" switched off, the
// clock keeps standard time all year, though the zone's rules for the
// year still hold their daylight period: the dynamic zone says so
// (DynamicDaylightTimeDisabled), and its year's standard offset is then
// the offset all year.
#include "ZoneRules.h"

#include "Win32Text.h"

namespace vesperon::win32 {
namespace {

// A FILETIME counts 100 ns from 1 January 1601, an Instant milliseconds
// from 1 January 1970.
constexpr std::int64_t kFileTimeOfUnixEpoch = 116'444'736'000'000'000;
constexpr std::int64_t kFileTimePerMs = 10'000;

std::int64_t MsOf(const FILETIME& time) {
    ULARGE_INTEGER value{};
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return (static_cast<std::int64_t>(value.QuadPart) - kFileTimeOfUnixEpoch) / kFileTimePerMs;
}

bool SystemTimeOfMs(std::int64_t ms, SYSTEMTIME& out) {
    ULARGE_INTEGER value{};
    value.QuadPart = static_cast<ULONGLONG>(ms * kFileTimePerMs + kFileTimeOfUnixEpoch);
    const FILETIME time{value.LowPart, value.HighPart};
    return FileTimeToSystemTime(&time, &out) != FALSE;
}

bool MsOfSystemTime(const SYSTEMTIME& value, std::int64_t& out) {
    FILETIME time{};
    if (!SystemTimeToFileTime(&value, &time)) return false;
    out = MsOf(time);
    return true;
}

// A zone's standing rules, for when the system has none for the year.
TIME_ZONE_INFORMATION StandingRulesOf(const DYNAMIC_TIME_ZONE_INFORMATION& zone) {
    TIME_ZONE_INFORMATION rules{};
    rules.Bias = zone.Bias;
    rules.StandardBias = zone.StandardBias;
    rules.StandardDate = zone.StandardDate;
    rules.DaylightBias = zone.DaylightBias;
    rules.DaylightDate = zone.DaylightDate;
    return rules;
}

// The zone's rules for a year as they are written: its dynamic rules, or
// its standing ones where the system has none for that year.
TIME_ZONE_INFORMATION WrittenRulesFor(const DYNAMIC_TIME_ZONE_INFORMATION* zone, WORD year) {
    TIME_ZONE_INFORMATION rules{};
    if (GetTimeZoneInformationForYear(year, const_cast<DYNAMIC_TIME_ZONE_INFORMATION*>(zone), &rules) != FALSE) {
        return rules;
    }
    if (zone != nullptr) return StandingRulesOf(*zone);
    GetTimeZoneInformation(&rules);
    return rules;
}

bool DaylightSavingSwitchedOff(const DYNAMIC_TIME_ZONE_INFORMATION* zone) {
    if (zone != nullptr) return zone->DynamicDaylightTimeDisabled != FALSE;
    DYNAMIC_TIME_ZONE_INFORMATION system{};
    return GetDynamicTimeZoneInformation(&system) != TIME_ZONE_ID_INVALID &&
           system.DynamicDaylightTimeDisabled != FALSE;
}

// Rules with no changes in the year, at the standard offset of the rules
// given (without changes, the bias alone counts).
TIME_ZONE_INFORMATION StandardAllYear(const TIME_ZONE_INFORMATION& rules) {
    TIME_ZONE_INFORMATION standard{};
    standard.Bias = rules.Bias + (rules.StandardDate.wMonth != 0 ? rules.StandardBias : 0);
    return standard;
}

// The rules the zone's clock keeps in a year.
TIME_ZONE_INFORMATION RulesFor(const DYNAMIC_TIME_ZONE_INFORMATION* zone, WORD year) {
    const TIME_ZONE_INFORMATION rules = WrittenRulesFor(zone, year);
    return DaylightSavingSwitchedOff(zone) ? StandardAllYear(rules) : rules;
}

std::int64_t OffsetMsUnder(const TIME_ZONE_INFORMATION& rules, const SYSTEMTIME& universal, Instant utc) {
    SYSTEMTIME local{};
    std::int64_t localMs = 0;
    if (!SystemTimeToTzSpecificLocalTime(&rules, &universal, &local) || !MsOfSystemTime(local, localMs)) return 0;
    return localMs - utc;
}

} // namespace

Instant CurrentInstant() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return MsOf(now);
}

std::int64_t ZoneOffsetMsAt(const DYNAMIC_TIME_ZONE_INFORMATION* zone, Instant utc) {
    SYSTEMTIME universal{};
    if (!SystemTimeOfMs(utc, universal)) return 0;
    return OffsetMsUnder(RulesFor(zone, universal.wYear), universal, utc);
}

std::string ShortTimeTextOf(Instant instant) {
    SYSTEMTIME local{};
    if (!SystemTimeOfMs(instant + ZoneOffsetMsAt(nullptr, instant), local)) return {};
    wchar_t text[64] = L"";
    if (GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, text, 64) == 0) return {};
    return Narrow(text);
}

LocalInstant InstantOfLocal(Moment local, const DYNAMIC_TIME_ZONE_INFORMATION* zone) {
    // The resolution asks for several offsets within a few days: the
    // year's rules (a registry read) are looked up once per year.
    WORD year = 0;
    TIME_ZONE_INFORMATION rules{};
    return ResolveLocalTime(LocalWallMsOf(local), [zone, year, rules](Instant utc) mutable {
        SYSTEMTIME universal{};
        if (!SystemTimeOfMs(utc, universal)) return std::int64_t{0};
        if (universal.wYear != year) {
            year = universal.wYear;
            rules = RulesFor(zone, year);
        }
        return OffsetMsUnder(rules, universal, utc);
    });
}

} // namespace vesperon::win32
