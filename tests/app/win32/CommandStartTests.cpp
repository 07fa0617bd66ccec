// Where a start's program begins and where a start's answer goes, through
// the seams of process creation and of the answer's outlets: what Wine
// cannot show (a job that refuses the breakaway, a start from a shortcut
// with no console and no standard handles) is shown here.
#include "ConsoleOutput.h"
#include "ProcessStart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesperon::win32 {
namespace {

// A process creation that records each attempt and refuses the first
// `refusals` with an error.
struct RecordingStarter final : IProcessStarter {
    struct Attempt {
        DWORD flags;
        std::wstring folder;
    };
    DWORD Start(const std::wstring&, DWORD flags, const std::wstring& folder, HANDLE& process) override {
        attempts.push_back({flags, folder});
        if (attempts.size() <= refusals.size()) return refusals[attempts.size() - 1];
        process = GetCurrentProcess(); // any handle
        return ERROR_SUCCESS;
    }
    std::vector<DWORD> refusals;
    std::vector<Attempt> attempts;
};

TEST(ProgramStart, LetsGoOfTheCallersFolderAndJobWhereTheJobAllows) {
    struct Case {
        const char* what;
        std::wstring path;
        std::vector<DWORD> refusals;
        std::vector<DWORD> flags; // of each attempt
        std::wstring folder;
        DWORD result;
    };
    constexpr DWORD kAway = DETACHED_PROCESS | CREATE_BREAKAWAY_FROM_JOB;
    const Case cases[] = {
        {"a job that lets it go, or none", L"C:\\Program Files\\Vesperon\\Vesperon.exe", {}, {kAway},
         L"C:\\Program Files\\Vesperon", ERROR_SUCCESS},
        {"a job that does not: started in it", L"D:\\Tools\\Vesperon.exe", {ERROR_ACCESS_DENIED},
         {kAway, DETACHED_PROCESS}, L"D:\\Tools", ERROR_SUCCESS},
        {"in a drive's root", L"E:\\Vesperon.exe", {}, {kAway}, L"E:\\", ERROR_SUCCESS},
        {"another failure is not retried", L"C:\\V\\Vesperon.exe", {ERROR_FILE_NOT_FOUND}, {kAway}, L"C:\\V",
         ERROR_FILE_NOT_FOUND},
        {"refused both ways", L"C:\\V\\Vesperon.exe", {ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
         {kAway, DETACHED_PROCESS}, L"C:\\V", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingStarter starter;
        starter.refusals = c.refusals;
        HANDLE process = nullptr;
        EXPECT_EQ(StartProgramProcess(starter, c.path, process), c.result);
        ASSERT_EQ(starter.attempts.size(), c.flags.size());
        for (std::size_t i = 0; i < c.flags.size(); ++i) {
            EXPECT_EQ(starter.attempts[i].flags, c.flags[i]);
            EXPECT_EQ(starter.attempts[i].folder, c.folder);
        }
    }
}

// Outlets with or without standard handles (a file of the test's own) and a
// parent's console, recording the boxes.
struct RecordingOutlets final : IAnswerOutlets {
    HANDLE StandardHandle(DWORD) override { return handle; }
    bool AttachParentConsole() override { return false; }
    void ShowBox(std::wstring_view text, UINT style) override { boxes.push_back({std::wstring(text), style}); }
    struct Box {
        std::wstring text;
        UINT style;
        friend bool operator==(const Box&, const Box&) = default;
    };
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::vector<Box> boxes;
};

TEST(AnswerOutlets, WithNowhereToPrintARefusalOrAnUnreachableProgramIsShownInABox) {
    struct Case {
        CommandAnswer answer;
        std::vector<RecordingOutlets::Box> boxes;
    };
    const Case cases[] = {
        {{cli::kExitRefused, {}, "'5x' is not a duration"}, {{L"'5x' is not a duration", MB_ICONWARNING}}},
        {{cli::kExitUnreachable, {}, "The running Vesperon did not answer in time"},
         {{L"The running Vesperon did not answer in time", MB_ICONERROR}}},
        // A success, and "nothing is armed", show nothing.
        {{cli::kExitDone, "Shutdown at 2026-12-24 23:00:00 (in 1:29:59)", {}}, {}},
        {{cli::kExitNothingArmed, "Not Active", {}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.code.value);
        RecordingOutlets nowhere;
        PrintAnswer(c.answer, nowhere);
        EXPECT_EQ(nowhere.boxes, c.boxes);

        // With standard handles (a redirect), the answer is written there and no box opens.
        wchar_t folder[MAX_PATH];
        wchar_t file[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        GetTempFileNameW(folder, L"ves", 0, file);
        RecordingOutlets redirected;
        redirected.handle = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        ASSERT_NE(redirected.handle, INVALID_HANDLE_VALUE);
        PrintAnswer(c.answer, redirected);
        EXPECT_TRUE(redirected.boxes.empty());
        EXPECT_GT(GetFileSize(redirected.handle, nullptr), 0u);
        CloseHandle(redirected.handle);
    }
}

} // namespace
} // namespace vesperon::win32
