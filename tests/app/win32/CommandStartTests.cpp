// Where a start's program begins and where a start's answer goes, through
// the seams of process creation and of the answer's outlets: what Wine
// cannot show (a job that refuses the breakaway, a start from a shortcut
// with no console and no standard handles) is shown here.
#include "AfterExitStart.h"
#include "ConsoleOutput.h"
#include "ExitWait.h"
#include "ProcessStart.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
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

// A file of the test's own, standing for a redirected standard handle.
HANDLE TemporaryFile() {
    wchar_t folder[MAX_PATH];
    wchar_t file[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"ves", 0, file);
    return CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE,
                       nullptr);
}

std::string ContentOf(HANDLE file) {
    std::string text(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    text.resize(read);
    return text;
}

// On a station nobody sees, no box: nobody could press its OK. The answer
// still goes where a handle is.
TEST(AnswerOutlets, AnAnswerThatMustNotWaitShowsNoBoxAndIsStillWritten) {
    const CommandAnswer unseen{cli::kExitUnreachable, {}, "Vesperon cannot run without your desktop"};
    RecordingOutlets nowhere;
    PrintAnswer(unseen, nowhere, AnswerBox::Never);
    EXPECT_TRUE(nowhere.boxes.empty());

    RecordingOutlets redirected;
    redirected.handle = TemporaryFile();
    ASSERT_NE(redirected.handle, INVALID_HANDLE_VALUE);
    PrintAnswer(unseen, redirected, AnswerBox::Never);
    EXPECT_TRUE(redirected.boxes.empty());
    EXPECT_EQ(ContentOf(redirected.handle), "Vesperon cannot run without your desktop\r\n");
    CloseHandle(redirected.handle);
}

// "--after-exit" refused before any wait answers as every refusal does:
// exit 2, and a box where there is nowhere to print (a shortcut, the Run
// box, a scheduled task); nothing is handed over.
TEST(AfterExitStart, ARefusalIsAnsweredWithItsCodeAndABoxWhereNoConsoleIs) {
    struct Case {
        const char* what;
        cli::ExitTarget target;
        std::string_view reason;
    };
    const Case cases[] = {
        {"a name nobody runs", cli::ProcessName{"no-such-program-of-vesperon.exe"},
         "No process named 'no-such-program-of-vesperon.exe' is running"},
        // Windows' IDs are multiples of four: this one is never a process.
        {"an ID nobody has", cli::ProcessId{4'000'000'003U}, "No process with the ID 4000000003 is running"},
    };
    const auto table = process::NativeProcessTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cli::AfterExit command{c.target, cli::Arm{Action::Shutdown, cli::kAfterExitDelay}};
        int handedOver = 0;
        const HandOver handOver = [&](std::span<const std::string>) { return ++handedOver, 0; };

        RecordingOutlets nowhere;
        EXPECT_EQ(WaitThenHandOver(command, handOver, *table, nowhere), cli::kExitRefused.value);
        ASSERT_EQ(nowhere.boxes.size(), 1U);
        EXPECT_EQ(nowhere.boxes[0].text, std::wstring(c.reason.begin(), c.reason.end()));
        EXPECT_EQ(nowhere.boxes[0].style, static_cast<UINT>(MB_ICONWARNING));

        RecordingOutlets redirected;
        redirected.handle = TemporaryFile();
        ASSERT_NE(redirected.handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(WaitThenHandOver(command, handOver, *table, redirected), cli::kExitRefused.value);
        EXPECT_TRUE(redirected.boxes.empty());
        EXPECT_EQ(ContentOf(redirected.handle), std::string(c.reason) + "\r\n");
        CloseHandle(redirected.handle);
        EXPECT_EQ(handedOver, 0);
    }
}

} // namespace
} // namespace vesperon::win32
