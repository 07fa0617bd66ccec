// A start where nobody could see the program refuses instead of arming
// what nobody can cancel. Wine has only its visible station, so a hidden
// one is played through the seam.
#include "VisibleDesktop.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vesperon::win32 {
namespace {

// The station the fakes report, and what its flags say.
DWORD stationFlags = 0;
bool stationAnswers = true;

HWINSTA SomeStation() { return reinterpret_cast<HWINSTA>(static_cast<std::uintptr_t>(0x40)); }
HWINSTA NoStation() { return nullptr; }
BOOL StationFlags(HANDLE station, int index, PVOID info, DWORD length, LPDWORD needed) {
    if (station != SomeStation() || index != UOI_FLAGS || length < sizeof(USEROBJECTFLAGS) || !stationAnswers) {
        return FALSE;
    }
    auto* flags = static_cast<USEROBJECTFLAGS*>(info);
    flags->dwFlags = stationFlags;
    *needed = sizeof(USEROBJECTFLAGS);
    return TRUE;
}

TEST(VisibleDesktop, OnlyAStationNobodySeesIsRefused) {
    struct Case {
        const char* what;
        HWINSTA (*station)();
        bool answers;
        DWORD flags;
        bool refused;
    };
    const Case cases[] = {
        {"the user's desktop", &SomeStation, true, WSF_VISIBLE, false},
        {"a task run whether the user is logged on or not", &SomeStation, true, 0, true},
        {"a station that will not say", &SomeStation, false, 0, false},
        {"no station at all", &NoStation, true, 0, false},
    };
    for (const Case& c : cases) {
        stationAnswers = c.answers;
        stationFlags = c.flags;
        const auto refused = RefusedWithoutDesktop({c.station, &StationFlags});
        EXPECT_EQ(refused.has_value(), c.refused) << c.what;
        if (refused) {
            EXPECT_EQ(refused->code, cli::kExitUnreachable) << c.what;
            EXPECT_TRUE(refused->output.empty()) << c.what;
            EXPECT_EQ(refused->error.rfind("Vesperon cannot run without your desktop: ", 0), 0u) << refused->error;
        }
    }
}

TEST(VisibleDesktop, TheTestsOwnStationIsSeen) {
    EXPECT_FALSE(RefusedWithoutDesktop().has_value());
}

} // namespace
} // namespace vesperon::win32
