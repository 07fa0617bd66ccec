// A start where nobody could see the program refuses instead of arming
// what nobody can cancel, and ends at once: a box there would wait for
// ever. The station's answers are played through the seam; the real start
// runs on a station of the test's own (made with CreateWindowStationW, it
// is not visible, under Wine as on Windows).
#include "VisibleDesktop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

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

// A station and desktop nobody sees, for as long as the fixture lives.
class HiddenStation : public ::testing::Test {
protected:
    HiddenStation() {
        station_ = CreateWindowStationW(kStation, 0, GENERIC_ALL, nullptr);
        if (station_ == nullptr) return;
        // A desktop is made on the process's own station: this one's, for a moment.
        const HWINSTA own = GetProcessWindowStation();
        if (SetProcessWindowStation(station_)) {
            desktop_ = CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
            SetProcessWindowStation(own);
        }
    }
    ~HiddenStation() override {
        if (desktop_ != nullptr) CloseDesktop(desktop_);
        if (station_ != nullptr) CloseWindowStation(station_);
    }

    // The exe started there with these arguments and standard error (none:
    // nowhere to write, as from a task); its process.
    static HANDLE StartThere(const std::wstring& arguments, HANDLE error) {
        std::wstring line = L"\"" + std::wstring(L"" VESPERON_EXE_PATH) + L"\" " + arguments;
        std::wstring desktop = std::wstring(kStation) + L"\\Default";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.lpDesktop = desktop.data();
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = error;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                            &started)) {
            ADD_FAILURE() << "CreateProcessW: " << GetLastError();
            return nullptr;
        }
        CloseHandle(started.hThread);
        return started.hProcess;
    }
    // Its exit code, or none when it was still running by the deadline (it
    // is ended then). The deadline is far more than a start that ends at
    // once needs, on a loaded machine too.
    static std::optional<DWORD> EndOf(HANDLE process, ULONGLONG deadline) {
        if (process == nullptr) return std::nullopt;
        const ULONGLONG now = GetTickCount64();
        std::optional<DWORD> code;
        if (WaitForSingleObject(process, now < deadline ? static_cast<DWORD>(deadline - now) : 0) == WAIT_OBJECT_0) {
            DWORD exitCode = 0;
            GetExitCodeProcess(process, &exitCode);
            code = exitCode;
        } else {
            TerminateProcess(process, 1);
        }
        CloseHandle(process);
        return code;
    }

    static constexpr wchar_t kStation[] = L"VesperonTestsHidden";
    HWINSTA station_ = nullptr;
    HDESK desktop_ = nullptr;
};

TEST_F(HiddenStation, AStartThereSaysWhyWhereItCanAndEndsWithThreeWithoutABox) {
    ASSERT_NE(station_, nullptr) << GetLastError();
    ASSERT_NE(desktop_, nullptr) << GetLastError();
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    ASSERT_TRUE(GetUserObjectInformationW(station_, UOI_FLAGS, &flags, sizeof flags, &needed));
    ASSERT_EQ(flags.dwFlags & WSF_VISIBLE, 0U) << "the station must be one nobody sees";

    // Standard error redirected to a file: the reason is written there.
    wchar_t folder[MAX_PATH];
    wchar_t file[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"ves", 0, file);
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    const HANDLE error = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                     CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(error, INVALID_HANDLE_VALUE);
    EXPECT_EQ(EndOf(StartThere(L"--in 0:10:0", error), GetTickCount64() + 40'000), std::optional<DWORD>(3));
    std::string text(GetFileSize(error, nullptr), '\0');
    DWORD read = 0;
    SetFilePointer(error, 0, nullptr, FILE_BEGIN);
    ReadFile(error, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    EXPECT_EQ(text.rfind("Vesperon cannot run without your desktop: ", 0), 0U) << text;
    CloseHandle(error);

    // Nowhere to write, and a usage error too: nobody could answer a box
    // there. All at once, so a box that waits costs the wait once.
    struct Case {
        const wchar_t* arguments;
        DWORD code;
        HANDLE process;
    };
    Case cases[] = {{L"--in 0:10:0", 3, nullptr}, {L"", 3, nullptr}, {L"--in 5x", 2, nullptr}};
    for (Case& c : cases) c.process = StartThere(c.arguments, nullptr);
    const ULONGLONG deadline = GetTickCount64() + 40'000;
    for (const Case& c : cases) {
        EXPECT_EQ(EndOf(c.process, deadline), std::optional<DWORD>(c.code))
            << "'" << ::testing::PrintToString(std::wstring(c.arguments)) << "' ended at once";
    }
}

} // namespace
} // namespace vesperon::win32
