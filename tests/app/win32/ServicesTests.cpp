/*
 * Tests the Win32 services the program is built on, against the real system where it can. It
 * covers conversion between SYSTEMTIME and fractional-day Moments, the local clock, and the timer
 * engine with its splitting of long periods into chained segments. It also covers the message
 * boxes, start-up with a refused tray icon and its failure text, and the shutdown privilege path.
 * Timer tests start an engine, pump messages for a set time with PumpFor, then stop it and compare
 * tick counts or times with margins wide enough for timer granularity. Message boxes are closed by
 * a BoxCloser, whose seen list records each box's caption, text, icon, buttons, bounds and whether
 * its owner was disabled.
 */
#include "TestWindow.h"

#include "Application.h"
#include "MomentConversion.h"
#include "Controls.h"
#include "Win32SystemServices.h"
#include "Win32Text.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string_view>
#include <vector>

namespace vesperon::win32 {
namespace {

using testing::BoxCloser;
using testing::PumpFor;

// ---- Local time as a Moment ------------------------------------------------

TEST(CivilTime, SystemTimesCarryTheDayOfTheWeek) {
    // wDayOfWeek counts from Sunday as 0, so Friday is 5.
    EXPECT_EQ(DayOfWeek({2007, 10, 5}), 5) << "a Friday";
    // The whole part is the day and the fraction the time: 0.83667215278 × 86,400,000 ms is about
    // 72,288,474 ms, that is 20 h, 4 min, 48 s and 474 ms, as the next check expects.
    const SYSTEMTIME value = SystemTimeOf(39360.83667215278);
    EXPECT_EQ(value.wDayOfWeek, 5);
    EXPECT_EQ((CivilTime{value.wYear, value.wMonth, value.wDay, value.wHour, value.wMinute, value.wSecond,
                         value.wMilliseconds}),
              (CivilTime{2007, 10, 5, 20, 4, 48, 474}));
    // The round trip must agree to within 1e-9 of a day, about 0.09 ms.
    EXPECT_NEAR(MomentOf(value), 39360.83667215278, 1e-9);
}

TEST(Win32Clock, ReadsLocalTimeToTheMillisecond) {
    Win32Clock clock;
    bool sawMilliseconds = false;
    // Retries until a reading has a nonzero millisecond, so a clock with only whole seconds fails,
    // while a true reading that lands on 0 ms once does not; the 7 ms sleep moves later reads off
    // that boundary.
    for (int i = 0; i < 20 && !sawMilliseconds; ++i) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        const Moment read = clock.LocalNow();
        const Moment local = MomentOf(CivilTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds});
        // 100 ms expressed in days, the unit of a Moment.
        EXPECT_NEAR(read, local, 100.0 / 86'400'000.0);
        sawMilliseconds = CivilOf(read).millisecond != 0;
        Sleep(7);
    }
    EXPECT_TRUE(sawMilliseconds);
}

// ---- The timer engine ------------------------------------------------------

struct SegmentCase {
    Interval period;
    Interval longest;
    // How many segments PeriodSegments must return for this case.
    std::size_t pieces;
    // Names each case by its period in gtest's output.
    friend void PrintTo(const SegmentCase& c, std::ostream* out) { *out << c.period << " ms"; }
};

class Segments : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(Segments, LongPeriodsAreChainedNeverClamped) {
    const SegmentCase c = GetParam();
    const std::vector<Interval> segments = PeriodSegments(c.period, c.longest);
    ASSERT_EQ(segments.size(), c.pieces);
    // Summed in 64 bits so periods near 2^32 can't wrap; the sum must be the whole period, so
    // nothing was clamped away.
    EXPECT_EQ(std::accumulate(segments.begin(), segments.end(), std::uint64_t{0}), c.period);
    EXPECT_LE(*std::ranges::max_element(segments), c.longest);
    // Segments differ by at most 1 ms: 150 ms with a 40 ms limit gives four pieces, two of 37 and
    // two of 38.
    EXPECT_LE(*std::ranges::max_element(segments) - *std::ranges::min_element(segments), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Segments,
    ::testing::Values(SegmentCase{1'000, USER_TIMER_MAXIMUM, 1}, SegmentCase{USER_TIMER_MAXIMUM, USER_TIMER_MAXIMUM, 1},
                      SegmentCase{0x8000'0000U, USER_TIMER_MAXIMUM, 2}, SegmentCase{0xFFFF'FFFFU, USER_TIMER_MAXIMUM, 3},
                      SegmentCase{150, 40, 4}, SegmentCase{4'294'966'296U, USER_TIMER_MAXIMUM, 2}));

HWND NoWindow() {
    return nullptr;
}

TEST(Win32TimerEngine, AChainedPeriodElapsesWhole) {
    // Segments of at most 40 ms stand in for SetTimer's longest wait.
    Win32TimerEngine engine(GetModuleHandleW(nullptr), 40);
    std::vector<ULONGLONG> ticks;
    const ULONGLONG start = GetTickCount64();
    const auto id = engine.Start(150, [&] { ticks.push_back(GetTickCount64() - start); });
    ASSERT_NE(id, ITimerEngine::kNoTimer);
    // 520 ms of pumping allows two or three whole 150 ms periods; the first tick must not come
    // before 140 ms, which it would if one 40 ms segment were taken for the period.
    PumpFor(NoWindow(), 520);
    engine.Stop(id);
    ASSERT_GE(ticks.size(), 2U);
    ASSERT_LE(ticks.size(), 3U);
    EXPECT_GE(ticks[0], 140U);
    EXPECT_LT(ticks[0], 260U);
    EXPECT_GE(ticks[1] - ticks[0], 100U);
}

TEST(Win32TimerEngine, AStartInPhaseTicksFirstAfterTheRestOfItsPeriod) {
    Win32TimerEngine engine(GetModuleHandleW(nullptr));
    std::vector<ULONGLONG> ticks;
    const ULONGLONG start = GetTickCount64();
    // Per the checks below, a 200 ms period with 50 ms left counts as 150 ms elapsed, ticks first
    // after about 50 ms and then a whole period later, with 150 ms allowed for slack.
    const auto id = engine.StartInPhase(200, 50, [&] { ticks.push_back(GetTickCount64() - start); });
    ASSERT_NE(id, ITimerEngine::kNoTimer);
    EXPECT_GE(engine.Elapsed(id), 149U) << "counted as begun 150 ms ago";
    PumpFor(NoWindow(), 500);
    engine.Stop(id);
    ASSERT_GE(ticks.size(), 2U);
    EXPECT_GE(ticks[0], 45U);
    EXPECT_LT(ticks[0], 150U);
    EXPECT_GE(ticks[1] - ticks[0], 150U) << "the next tick a whole period after the first";
}

TEST(Win32TimerEngine, PeriodicTimersTickUntilStopped) {
    Win32TimerEngine engine(GetModuleHandleW(nullptr));
    int ticks = 0;
    const auto id = engine.Start(50, [&] { ++ticks; });
    // 330 ms at 50 ms would give about six ticks; three is the floor left for slow timers.
    PumpFor(NoWindow(), 330);
    engine.Stop(id);
    const int seen = ticks;
    // Another 150 ms of pumping after Stop must add no tick, and no timer may remain running.
    PumpFor(NoWindow(), 150);
    EXPECT_GE(seen, 3);
    EXPECT_EQ(ticks, seen);
    EXPECT_EQ(engine.RunningTimers(), 0U);
}

TEST(Win32TimerEngine, ATimerMayStopAndRestartItselfFromItsTick) {
    Win32TimerEngine engine(GetModuleHandleW(nullptr));
    int first = 0;
    int second = 0;
    ITimerEngine::TimerId id = ITimerEngine::kNoTimer;
    // The tick stops its own timer and starts a new one; both lambdas capture id by reference, so
    // the final Stop reaches the second timer.
    id = engine.Start(30, [&] {
        ++first;
        engine.Stop(id);
        id = engine.Start(30, [&] { ++second; });
    });
    PumpFor(NoWindow(), 200);
    // Exactly one first tick shows that the stop made inside the tick held.
    EXPECT_EQ(first, 1);
    EXPECT_GE(second, 2);
    engine.Stop(id);
}

// Answers 0, as SetTimer does when it fails, so the engine never gets a system timer.
UINT_PTR WINAPI RefusingSetTimer(HWND, UINT_PTR, UINT, TIMERPROC) {
    return 0;
}

TEST(Win32TimerEngine, NoSystemTimerMeansNotEnoughTimers) {
    Win32TimerEngine engine(GetModuleHandleW(nullptr), USER_TIMER_MAXIMUM, TimerApi{&RefusingSetTimer, ::KillTimer});
    EXPECT_EQ(engine.Start(1'000, [] {}), ITimerEngine::kNoTimer);
    // A TTimer over the same engine must turn the refused start into this exception and stay
    // disabled.
    TTimer timer(engine, false, 1'000);
    timer.SetOnTimer([] {});
    try {
        timer.SetEnabled(true);
        FAIL() << "the timer started";
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "Not enough timers available");
    }
    EXPECT_FALSE(timer.Enabled());
}

// ---- The message boxes -----------------------------------------------------

bool CentredOnScreen(const RECT& box) {
    // Centres are halved with integer division, so one pixel of slack is allowed each way.
    const int x = (box.left + box.right) / 2;
    const int y = (box.top + box.bottom) / 2;
    return std::abs(x - GetSystemMetrics(SM_CXSCREEN) / 2) <= 1 && std::abs(y - GetSystemMetrics(SM_CYSCREEN) / 2) <= 1;
}

// A box of the program's: captioned with its title, the text, the error
// icon or none, and one OK.
void ExpectTheProgramsBox(const BoxCloser::Box& box, std::wstring_view text, bool icon) {
    EXPECT_EQ(box.caption, L"Vesperon");
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.icon, icon);
    // Exactly one button, and it is OK.
    EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
}

TEST(Win32Dialogs, TheMessageHasNoIconOneOkAndTheScreensCentre) {
    testing::WindowFixture fx(40000.5);
    Win32Dialogs dialogs;
    dialogs.SetOwner(fx.Main());
    BoxCloser closer;
    dialogs.ShowMessage("Only AlphaNumerical input!");
    ASSERT_EQ(closer.seen.size(), 1U);
    const auto& box = closer.seen[0];
    ExpectTheProgramsBox(box, L"Only AlphaNumerical input!", false);
    EXPECT_TRUE(CentredOnScreen(box.bounds));
    // The owner is disabled while the box is open, which is how a modal box shows.
    EXPECT_TRUE(box.ownerDisabled) << "modal";
}

TEST(Win32Dialogs, TheErrorReportHasTheErrorIconAndTimersGoOn) {
    Win32TimerEngine engine(GetModuleHandleW(nullptr));
    int ticks = 0;
    const auto id = engine.Start(20, [&] { ++ticks; });
    Win32Dialogs dialogs;
    BoxCloser closer;
    // The box runs its own message loop, so the 20 ms timer still ticks before the box is closed.
    dialogs.ShowError("'' is not a valid integer value.");
    engine.Stop(id);
    ASSERT_EQ(closer.seen.size(), 1U);
    ExpectTheProgramsBox(closer.seen[0], L"'' is not a valid integer value.", true);
    EXPECT_GT(ticks, 0) << "timer events are delivered while the box is open";
}

// The digit filter's box, for real, from a key typed into the real field:
// the program's own boxes, modal to its window.
TEST(Win32Dialogs, TheDigitFiltersBoxComesFromTheRealField) {
    testing::FixedClock clock(40000.5);
    Win32TimerEngine engine(GetModuleHandleW(nullptr));
    vesperon::testing::RecordingSystemExit power;
    testing::RecordingShell shell;
    // A whole program over a fixed clock and recording power and shell, so the typed key reaches
    // the real edit field.
    Program program(GetModuleHandleW(nullptr),
                    {.power = power, .shell = shell, .clock = &clock, .timers = &engine, .dpi = 96});
    program.Start();
    BoxCloser closer;
    SendMessageW(program.Window().ControlHandle("Edit1"), WM_CHAR, L'x', 0);
    SendMessageW(program.Window().ControlHandle("Edit1"), WM_CHAR, L'\r', 0);
    // Only the second of the two boxes closed is checked below.
    ASSERT_EQ(closer.seen.size(), 2U);
    ExpectTheProgramsBox(closer.seen[1], L"Only AlphaNumerical input!", false);
    EXPECT_TRUE(closer.seen[1].ownerDisabled) << "modal to the window";
}

// ---- Start-up failure ------------------------------------------------------

// Started with the session, the program often comes before the taskbar:
// a refused tray icon ends nothing. The program runs its message loop
// until its window is closed (here from a timer, as a user would), and
// ends as usual, with no box.
TEST(Startup, ARefusedTrayIconDoesNotEndTheProgram) {
    testing::RecordingShell shell;
    shell.refuseAdd = true;
    vesperon::testing::RecordingSystemExit power;
    BoxCloser closer;
    // After 300 ms, from inside RunApplication's loop on this thread, the thread timer posts
    // WM_CLOSE to the main window, found by its class.
    const UINT_PTR closing = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM) -> BOOL {
                if (testing::ClassOf(window) == L"TForm2") PostMessageW(window, WM_CLOSE, 0, 0);
                return TRUE;
            },
            0);
    });
    const int exitCode = RunApplication(GetModuleHandleW(nullptr), shell, power);
    KillTimer(nullptr, closing);
    EXPECT_EQ(exitCode, 0);
    // gtest builds the streamed message only on failure, so front() is read only when a box was
    // seen.
    EXPECT_TRUE(closer.seen.empty()) << Narrow(closer.seen.front().text);
    ASSERT_GE(shell.Adds(), 1U);
    // The last shell call is the icon's removal, as at a normal end.
    EXPECT_EQ(shell.calls.back().message, static_cast<DWORD>(NIM_DELETE)) << "it went as it goes with an icon";
    EXPECT_TRUE(power.requests.empty());
    // The global form pointer is cleared once the program has ended.
    EXPECT_EQ(Form2, nullptr);
}

TEST(Startup, TheFailureTextNamesKindModuleAddressAndMessage) {
    const CodeError failure("Cannot create shell notification icon", "EOutOfResources",
                            reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr)) + 0x1234));
    EXPECT_EQ(StartupFailureText(failure),
              L"Exception EOutOfResources in module win32_app_tests.exe at 0000000000001234.\n"
              L"Cannot create shell notification icon.");
}

// ---- The privilege path, for real ------------------------------------------

// The real system services, except that the exit request itself is only
// recorded: this prefix is shared with the other tests.
class RealPrivilegesNoExit final : public power::SystemServices {
public:
    // Each call goes to the real services; the outcomes are kept for the test to read.
    std::uint32_t PlatformId() override { return real.PlatformId(); }
    power::Handle GetCurrentProcess() override { return real.GetCurrentProcess(); }
    bool OpenProcessToken(power::Handle process, std::uint32_t access, power::Handle& token) override {
        opened = real.OpenProcessToken(process, access, token);
        return opened;
    }
    bool LookupPrivilegeValueA(const char* system, const char* name, power::Luid& luid) override {
        found = real.LookupPrivilegeValueA(system, name, luid);
        // The LUID is kept even when the lookup fails, for the test to compare.
        shutdownLuid = luid;
        return found;
    }
    bool AdjustTokenPrivileges(power::Handle token, bool disableAll, const power::TokenPrivileges& state,
                               std::uint32_t length, void* previous, std::uint32_t& returned) override {
        adjusted = real.AdjustTokenPrivileges(token, disableAll, state, length, previous, returned);
        // Read straight after the call: AdjustTokenPrivileges can return success yet set
        // ERROR_NOT_ALL_ASSIGNED, so success alone doesn't prove the privilege was granted.
        lastError = GetLastError();
        return adjusted;
    }
    void CloseHandle(power::Handle handle) override { real.CloseHandle(handle); }
    // Answered as Wine answers it, so the older request follows.
    std::uint32_t InitiateShutdownW(std::uint32_t flags, std::uint32_t reason) override {
        initiateRequests.push_back({flags, reason});
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
    bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) override {
        exitRequests.push_back({flags, reason});
        // Recorded only, and answered as accepted.
        return true;
    }
    std::string LastErrorText() override { return {}; }

    power::Win32SystemServices real;
    bool opened = false;
    bool found = false;
    bool adjusted = false;
    DWORD lastError = 0;
    power::Luid shutdownLuid;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> initiateRequests;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> exitRequests;
};

bool ShutdownPrivilegeEnabled(const power::Luid& luid) {
    HANDLE token = nullptr;
    // Returns false when the token can't be opened or the privilege isn't listed in it.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD size = 0;
    // The first call only asks for the buffer size; it fails and fills size.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    bool enabled = false;
    if (GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
        const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
        for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
            const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[i];
            // LUIDs are compared part by part; the last matching entry decides.
            if (entry.Luid.LowPart == luid.lowPart && entry.Luid.HighPart == luid.highPart) {
                enabled = (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
            }
        }
    }
    CloseHandle(token);
    return enabled;
}

TEST(PrivilegePath, TheShutdownPrivilegeIsEnabledForReal) {
    RealPrivilegesNoExit system;
    // The whole request runs with the real token calls; only the two exit requests are recorded.
    const power::ExitResult result = power::RequestSystemExit(0x0C, system);
    EXPECT_TRUE(system.opened);
    EXPECT_TRUE(system.found);
    EXPECT_EQ(system.shutdownLuid, (power::Luid{19, 0})) << "SE_SHUTDOWN_PRIVILEGE";
    EXPECT_TRUE(system.adjusted);
    EXPECT_EQ(system.lastError, static_cast<DWORD>(ERROR_SUCCESS));
    // Reads the token back on its own, so a privilege that was asked for but not granted fails
    // here.
    EXPECT_TRUE(ShutdownPrivilegeEnabled(system.shutdownLuid));
    // Power off with every session forced, then the older request; both
    // with the planned reason.
    EXPECT_EQ(system.initiateRequests, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x0B, 0x80000000}}));
    EXPECT_EQ(system.exitRequests, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x0C, 0x80000000}}));
    EXPECT_TRUE(result.accepted);
}

} // namespace
} // namespace vesperon::win32
