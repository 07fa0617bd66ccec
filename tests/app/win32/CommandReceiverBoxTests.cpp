// The running program's end of the command channel while a message box of
// the window is open: a message box holds an arming back rather than lose
// it, and the rest is answered while the box is open.
#include "ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesperon::win32 {
namespace {

using testing::kVersion;
using testing::Pump;
using testing::UniqueName;

// The program with the system's own message boxes, which the test closes
// from a thread of its own, as a user would, after a while.
struct WithRealBoxes : testing::FixedTime {
    WithRealBoxes() : FixedTime(vesperon::testing::At(testing::kDay, 12, 0, 0, 250)) {
        program = std::make_unique<Program>(GetModuleHandleW(nullptr),
                                            ProgramDependencies{.power = power, .shell = shell, .clock = &clock,
                                                            .timers = &timers, .dpi = 96});
        program->Start();
        Pump(program->Window().Handle());
    }
    ~WithRealBoxes() {
        program.reset();
        Pump(nullptr);
    }
    vesperon::testing::RecordingSystemExit power;
    testing::RecordingShell shell;
    std::unique_ptr<Program> program;
};

// Closes the message boxes of a thread once `afterMs` have passed.
void CloseBoxesAfter(DWORD thread, DWORD afterMs) {
    Sleep(afterMs);
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM) -> BOOL {
            if (testing::ClassOf(window) == L"#32770") PostMessageW(window, WM_COMMAND, IDOK, 0);
            return TRUE;
        },
        0);
}

// Only an arming waits for the box (it would act beneath the box's own
// handler); a cancel and the status are answered while it is open.
TEST(CommandReceiverWithABox, AnArmingWaitsForTheBoxOrIsRefusedInTimeNeverCarriedOutLate) {
    struct Case {
        const char* what;
        std::vector<std::string> words;
        DWORD boxOpenMs;
        CommandAnswer answer;
        bool armed;
        bool answeredWhileOpen;
    };
    const Case cases[] = {
        {"a box answered soon", {"--in", "0:0:30"}, 400, {cli::kExitDone, "Shutdown at 2008-01-13 12:00:30 (in 0:0:30)", {}},
         true, false},
        {"a box left open", {"--in", "0:0:30"}, 2'500, {cli::kExitUnreachable, {}, std::string(kBusyWithBox)}, false,
         true},
        {"the status, the box left open", {"--status"}, 2'500, {cli::kExitNothingArmed, "Not Active", {}}, false, true},
        {"a cancel, the box left open", {"--cancel"}, 2'500, {cli::kExitDone, "Nothing to cancel: Not Active", {}},
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WithRealBoxes run;
        const std::wstring name = UniqueName();
        auto receiver = CommandReceiver::Claim(name, kVersion);
        ASSERT_NE(receiver, nullptr);
        TForm2& form = run.program->Form();
        receiver->Serve(
            GetModuleHandleW(nullptr),
            [&form](const cli::Command& command, const CommandReceiver::AnswerSink& answer) {
                form.Carry(command, answer);
            },
            [&run] { return run.program->BoxOpen(); });
        SendMessageW(run.program->Window().ItemHandle("RadioGroup2", 1), BM_CLICK, 0, 0); // "Set Delay"
        Pump(run.program->Window().Handle());

        std::optional<Forwarded> forwarded;
        std::atomic<bool> answered{false};
        std::atomic<bool> answeredWhileOpen{false};
        std::thread client([&] {
            Sleep(100);
            forwarded = Forward(name, c.words);
            answered = true;
        });
        std::thread closer([&, thread = GetCurrentThreadId()] {
            Sleep(c.boxOpenMs);
            answeredWhileOpen = answered.load();
            CloseBoxesAfter(thread, 0);
        });
        // A letter in the hours field: "Only AlphaNumerical input!", in a
        // box whose loop runs here until it is closed.
        SendMessageW(run.program->Window().ControlHandle("Edit1"), WM_CHAR, L'a', 0);
        closer.join();
        const ULONGLONG end = GetTickCount64() + 5'000;
        while (!forwarded && GetTickCount64() < end) {
            Pump(run.program->Window().Handle());
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        client.join();
        EXPECT_EQ(answeredWhileOpen, c.answeredWhileOpen);
        testing::PumpFor(run.program->Window().Handle(), 300);
        ASSERT_TRUE(forwarded.has_value());
        EXPECT_EQ(forwarded->answer, c.answer);
        EXPECT_EQ(form.Timer1.Enabled(), c.armed);
        EXPECT_EQ(form.Label20.Caption(), c.armed ? "Countdown Active" : "Not Active");
        receiver->Stop();
    }
}

} // namespace
} // namespace vesperon::win32
