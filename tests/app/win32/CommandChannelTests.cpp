// The command channel with the real window: what arrives is read again and
// checked before it reaches the window, a command is carried out on the
// window's thread while the window goes on, a message box holds a command
// back rather than lose it, and the pipe is the user's alone.
#include "TestWindow.h"

#include "CommandChannel.h"
#include "CommandFrames.h"
#include "Moments.h"
#include "Win32Text.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace vesperon {

void PrintTo(const CommandAnswer& answer, std::ostream* out) {
    *out << "exit " << answer.code.value << ", out '" << answer.output << "', err '" << answer.error << "'";
}

namespace win32 {
namespace {

using testing::Pump;
using testing::RealWindow;

constexpr char kVersion[] = "9.9.9";

// A channel key of the test's own (a program's is its session and user).
std::wstring UniqueName() {
    static std::atomic<int> next{0};
    return L"Vesperon-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++next);
}

// A deadline well ahead, as a request carries it.
std::string Deadline() {
    const std::uint64_t deadline = MonotonicMicroseconds() + 60'000'000U;
    std::string bytes;
    for (int shift = 0; shift < 64; shift += 8) bytes += static_cast<char>((deadline >> shift) & 0xFF);
    return bytes;
}

std::string Number(std::uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

std::string Word(std::string_view word) {
    return Number(static_cast<std::uint32_t>(word.size())) + std::string(word);
}

// Why the grammar refuses these arguments: the channel's reason for them.
std::string GrammarReason(const std::vector<std::string>& words) {
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    const cli::CommandLine line = cli::ParseCommandLine(arguments);
    const auto* refused = std::get_if<cli::UsageError>(&line);
    return refused != nullptr ? refused->reason : "(accepted)";
}

// A pipe under a name nobody could guess, with the channel's own security,
// published for a key, for a test that plays the running program.
HANDLE UsersPipe(const std::wstring& key) {
    const std::wstring name = UnguessablePipeName();
    PublishPipeName(key, name);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(ChannelSecurityText(CurrentUser()).c_str(), SDDL_REVISION_1,
                                                         &descriptor, nullptr);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4'096, 4'096, 0, &attributes);
    LocalFree(descriptor);
    return pipe;
}

// Runs `work` on a thread of its own while this thread (the window's) goes
// on handling its messages, and gives back what it returned.
template <typename Work>
auto WhilePumping(HWND main, Work work) {
    std::optional<decltype(work())> result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result.emplace(work());
        done = true;
    });
    const ULONGLONG end = GetTickCount64() + 20'000;
    while (!done && GetTickCount64() < end) {
        Pump(main);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    worker.join();
    return std::move(*result);
}

// A client that sends bytes of its own making and reads what comes back:
// nothing, when the channel closed without an answer.
std::optional<CommandAnswer> SendRaw(const std::wstring& name, const std::string& bytes) {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && pipe == INVALID_HANDLE_VALUE; ++attempt) {
        pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) WaitNamedPipeW(name.c_str(), 100);
    }
    if (pipe == INVALID_HANDLE_VALUE) return std::nullopt;
    DWORD count = 0;
    WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr);
    const auto readAll = [pipe](std::string& into) {
        std::size_t done = 0;
        while (done < into.size()) {
            DWORD got = 0;
            if (!ReadFile(pipe, into.data() + done, static_cast<DWORD>(into.size() - done), &got, nullptr)) return false;
            done += got;
        }
        return true;
    };
    std::optional<CommandAnswer> answer;
    std::string header(frames::kHeaderSize, '\0');
    if (readAll(header)) {
        const auto length = frames::AnswerPayloadLength(header);
        if (const auto* size = std::get_if<std::uint32_t>(&length)) {
            std::string payload(*size, '\0');
            if (readAll(payload)) {
                const auto decoded = frames::DecodeAnswerPayload(payload);
                if (const auto* read = std::get_if<CommandAnswer>(&decoded)) answer = *read;
            }
        }
    }
    CloseHandle(pipe);
    return answer;
}

// The real window, serving a channel of its own under a name of the test's.
class Channel : public RealWindow {
protected:
    Channel() : server(CommandServer::Claim(name, kVersion)) {
        if (server == nullptr) {
            ADD_FAILURE() << "the channel could not be made";
            return;
        }
        server->Serve(
            GetModuleHandleW(nullptr),
            [this](const cli::Command& command, const CommandServer::AnswerSink& answer) {
                carriedOn.push_back(GetCurrentThreadId());
                fx.Form().Carry(command, answer);
            },
            [this] { return fx.program->BoxOpen(); });
    }
    ~Channel() override {
        if (server != nullptr) server->Stop();
    }

    Forwarded Send(std::vector<std::string> words) {
        return WhilePumping(fx.Main(), [&] { return Forward(name, words); });
    }
    void ExpectNothingArmed() {
        EXPECT_EQ(fx.Form().Label20.Caption(), "Not Active");
        EXPECT_FALSE(fx.Form().Timer1.Enabled());
        EXPECT_TRUE(fx.power.requests.empty());
    }

    std::wstring name = UniqueName();
    std::unique_ptr<CommandServer> server;
    std::vector<DWORD> carriedOn; // the thread of each command carried out
};

TEST_F(Channel, WhatCannotBeReadOrIsRefusedChangesNothing) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;
    };
    const std::vector<std::string> unknownOption{"--in", "0:0:30", "--now"};
    const std::vector<std::string> controlCharacters{"--in", "0:0:3\x1b[2J\r\n"};
    std::string tooMany;
    for (int i = 0; i < 17; ++i) tooMany += Word("--status");
    const std::string in = Deadline(); // eight bytes
    const auto framed = [&](const std::string& words) {
        return "VSQ2" + Number(static_cast<std::uint32_t>(in.size() + words.size())) + in + words;
    };
    const std::uint64_t later = MonotonicMicroseconds() + 60'000'000U;
    const Case cases[] = {
        {"another protocol", "GET / HTTP/1.1\r\n\r\n", std::string(frames::kUnknownRequest)},
        {"an earlier kind of request, with no deadline", "VSQ1" + Number(8) + Word("--show"),
         std::string(frames::kUnknownRequest)},
        {"a later kind of request", "VSQ3" + Number(0), std::string(frames::kUnknownRequest)},
        {"one byte past the cap", "VSQ2" + Number(4'097), std::string(frames::kOversizedRequest)},
        {"the largest length", "VSQ2" + Number(0xFFFF'FFFF), std::string(frames::kOversizedRequest)},
        {"no deadline", "VSQ2" + Number(0), std::string(frames::kMalformedRequest)},
        {"half a deadline", "VSQ2" + Number(4) + Number(0), std::string(frames::kMalformedRequest)},
        {"a word running past the request", framed(Number(100) + "ab"), std::string(frames::kMalformedRequest)},
        {"a word's length cut short", framed("ab"), std::string(frames::kMalformedRequest)},
        {"more words than a command has", framed(tooMany), std::string(frames::kMalformedRequest)},
        {"a request that stops short", "VSQ2" + Number(28) + in + Word("--in"), std::string(frames::kIncompleteRequest)},
        {"a header that stops short", "VSQ2" + std::string(2, '\0'), std::string(frames::kIncompleteRequest)},
        // Read again by the grammar and the window: their own words.
        {"an unknown option", frames::EncodeRequest(unknownOption, later), GrammarReason(unknownOption)},
        {"control characters", frames::EncodeRequest(controlCharacters, later), GrammarReason(controlCharacters)},
        {"a delay the window refuses", frames::EncodeRequest(std::vector<std::string>{"--in", "0:0:0"}, later),
         "The delay must be at least one second."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<CommandAnswer> answer =
            WhilePumping(fx.Main(), [&] { return SendRaw(server->PipeName(), c.bytes); });
        EXPECT_EQ(answer, (CommandAnswer{cli::kExitRefused, {}, c.reason}));
        EXPECT_EQ(std::ranges::count_if(c.reason, [](char k) { return static_cast<unsigned char>(k) < 0x20; }), 0);
        ExpectNothingArmed();
    }
    EXPECT_TRUE(fx.dialogs.messages.empty());
    EXPECT_TRUE(fx.dialogs.errors.empty());
}

TEST_F(Channel, ACommandIsCarriedOutOnTheWindowsThreadAndAnswered) {
    struct Case {
        std::vector<std::string> words;
        cli::ExitCode code;
        const char* output; // a pattern: the time left may have stepped on by a second
        std::string error;
        const char* status; // the window's status afterwards
    };
    const std::vector<std::string> badTime{"--at", "24:00"};
    const Case cases[] = {
        {{"--in", "0:0:30"}, cli::kExitDone, R"(Shutdown at 2008-01-13 12:00:30 \(in 0:0:30\))", {}, "Countdown Active"},
        {{"--status"}, cli::kExitDone, R"(Shutdown at 2008-01-13 12:00:30 \(in 0:0:(30|29)\))", {}, "Countdown Active"},
        {{"--restart", "--in", "1h"}, cli::kExitDone, R"(Restart at 2008-01-13 13:00:00 \(in 1:0:0\))", {},
         "Countdown Active"},
        {{"--show"}, cli::kExitDone, "", {}, "Countdown Active"},
        {{"--cancel"}, cli::kExitDone, "Cancelled: Not Active", {}, "Not Active"},
        {{"--status"}, cli::kExitNothingArmed, "Not Active", {}, "Not Active"},
        // What the running program answers without the window.
        {{"--version"}, cli::kExitDone, R"(Vesperon 9\.9\.9)", {}, "Not Active"},
        {badTime, cli::kExitRefused, "", GrammarReason(badTime), "Not Active"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        const Forwarded forwarded = Send(c.words);
        EXPECT_EQ(forwarded.outcome, Forwarded::Outcome::Answered);
        EXPECT_EQ(forwarded.answer.code, c.code);
        EXPECT_TRUE(std::regex_match(forwarded.answer.output, std::regex(c.output))) << forwarded.answer.output;
        EXPECT_EQ(forwarded.answer.error, c.error);
        EXPECT_EQ(fx.Form().Label20.Caption(), c.status);
    }
    // Only the window's own commands reached it, each on its thread.
    EXPECT_EQ(carriedOn, std::vector<DWORD>(6, GetCurrentThreadId()));
    EXPECT_TRUE(fx.power.requests.empty());
}

TEST_F(Channel, AStartWithNoArgumentsBringsTheHiddenWindowBack) {
    fx.Form().Input(fx.Form().TrayIcon1, user::Click{}); // hidden in the tray
    Pump(fx.Main());
    ASSERT_FALSE(IsWindowVisible(fx.Main()));
    const Forwarded forwarded = Send({"--show"});
    EXPECT_EQ(forwarded.answer, CommandAnswer{});
    EXPECT_TRUE(IsWindowVisible(fx.Main()));
}

TEST_F(Channel, ABurstOfRequestsIsAnsweredAndTheWindowGoesOn) {
    constexpr int kClients = 16;
    std::vector<Forwarded> answers(kClients);
    std::vector<std::optional<CommandAnswer>> refusals(4);
    std::atomic<bool> windowAnswered{true};
    WhilePumping(fx.Main(), [&] {
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&, i] { answers[static_cast<std::size_t>(i)] = Forward(name, std::vector<std::string>{"--status"}); });
        }
        for (std::size_t i = 0; i < refusals.size(); ++i) {
            clients.emplace_back([&, i] { refusals[i] = SendRaw(server->PipeName(), "VSQ2" + Number(1'000'000)); });
        }
        // The window takes its own messages all the while.
        for (int i = 0; i < 20; ++i) {
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutW(fx.Main(), WM_NULL, 0, 0, SMTO_NORMAL, 1'000, &result)) windowAnswered = false;
            Sleep(20);
        }
        for (std::thread& client : clients) client.join();
        return 0;
    });
    EXPECT_TRUE(windowAnswered);
    for (const Forwarded& answer : answers) {
        EXPECT_EQ(answer.outcome, Forwarded::Outcome::Answered);
        EXPECT_EQ(answer.answer, (CommandAnswer{cli::kExitNothingArmed, "Not Active", {}}));
    }
    for (const std::optional<CommandAnswer>& refusal : refusals) {
        EXPECT_EQ(refusal, (CommandAnswer{cli::kExitRefused, {}, std::string(frames::kOversizedRequest)}));
    }
}

// The window's thread held up past the start's time (a debugger, a long
// handler): the start says it could not reach the program, and the
// request, found later, is never carried out.
TEST_F(Channel, ARequestTheWindowComesToLateIsNeverCarriedOut) {
    for (const std::vector<std::string>& words : {std::vector<std::string>{"--in", "0:25:0"},
                                                  std::vector<std::string>{"--cancel"}}) {
        SCOPED_TRACE(words.front());
        if (words.front() == "--cancel") {
            ASSERT_EQ(Send({"--in", "0:25:0"}).answer.code, cli::kExitDone);
        }
        const std::string before = fx.Form().Label20.Caption();
        std::optional<Forwarded> forwarded;
        std::thread client([&] { forwarded = Forward(name, words); });
        Sleep(static_cast<DWORD>((kForwardTimeout + std::chrono::milliseconds(300)).count())); // no messages meanwhile
        client.join();
        testing::PumpFor(fx.Main(), 300);
        ASSERT_TRUE(forwarded.has_value());
        EXPECT_EQ(forwarded->answer.code, cli::kExitUnreachable);
        EXPECT_EQ(fx.Form().Label20.Caption(), before);
    }
    EXPECT_EQ(carriedOn.size(), 1u) << "only the arming before the cancel was carried out";
}

// A command whose window work is slow (under Wine with no window manager,
// hiding the countdown's window waits two seconds: here it takes longer
// than the start waits) is answered as soon as the model has done it.
TEST_F(Channel, ACommandIsAnsweredBeforeItsSlowWindowWork) {
    ASSERT_EQ(Send({"--in", "0:0:30"}).answer.code, cli::kExitDone);
    testing::PumpFor(fx.Main(), 200);
    ASSERT_TRUE(fx.Form().CountdownWindow.Visible());
    bool hidden = false;
    fx.Form().CountdownWindow.SetChangedObserver([&] {
        Sleep(static_cast<DWORD>(kForwardTimeout.count()) + 500);
        hidden = true;
    });
    ULONGLONG took = 0;
    const Forwarded cancelled = WhilePumping(fx.Main(), [&] {
        const ULONGLONG start = GetTickCount64();
        Forwarded answered = Forward(name, std::vector<std::string>{"--cancel"});
        took = GetTickCount64() - start;
        return answered;
    });
    EXPECT_EQ(cancelled.answer, (CommandAnswer{cli::kExitDone, "Cancelled: Not Active", {}}));
    EXPECT_EQ(fx.Form().Label20.Caption(), "Not Active");
    EXPECT_LT(took, static_cast<ULONGLONG>(kForwardTimeout.count()));
    EXPECT_TRUE(hidden) << "the window work was left undone";
    std::printf("--cancel answered in %llu ms\n", static_cast<unsigned long long>(took));
}

// A program whose window has closed is ending: a start takes it for none.
TEST_F(Channel, AnEndingProgramIsNoProgram) {
    fx.Form().Close();
    const Forwarded forwarded = Send({"--in", "0:1:0"});
    EXPECT_EQ(forwarded.outcome, Forwarded::Outcome::Ending);
    EXPECT_EQ(forwarded.answer.code, cli::kExitUnreachable);
    EXPECT_FALSE(fx.Form().Timer1.Enabled());
}

// A client that is not the program's own starts: the answers it may be
// given by whoever holds a channel's name are outside input too.
TEST(CommandClient, AnAnswerThatCannotBeReadIsNoAnswer) {
    struct Case {
        const char* what;
        std::string answer; // what the holder of the name writes back
        std::string reason;
    };
    const Case cases[] = {
        {"another protocol", "HTTP/1.1 200 OK\r\n", std::string(frames::kMalformedAnswer)},
        {"an answer past the cap", "VSA1" + Number(65'537), std::string(frames::kMalformedAnswer)},
        {"an exit code no command has", "VSA1" + Number(12) + Number(7) + Number(0) + Number(0),
         std::string(frames::kMalformedAnswer)},
        {"texts running past the answer", "VSA1" + Number(12) + Number(0) + Number(50) + Number(0),
         std::string(frames::kMalformedAnswer)},
        {"an answer cut short", "VSA1" + Number(40) + Number(0), std::string(frames::kMalformedAnswer)},
        {"no answer at all", "", "The running Vesperon ended before it answered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring name = UniqueName();
        HANDLE pipe = UsersPipe(name);
        ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
        std::thread holder([&] {
            ConnectNamedPipe(pipe, nullptr);
            char request[64];
            DWORD count = 0;
            ReadFile(pipe, request, sizeof(request), &count, nullptr);
            WriteFile(pipe, c.answer.data(), static_cast<DWORD>(c.answer.size()), &count, nullptr);
            FlushFileBuffers(pipe);
            DisconnectNamedPipe(pipe);
        });
        const Forwarded forwarded = Forward(name, std::vector<std::string>{"--status"});
        holder.join();
        CloseHandle(pipe);
        EXPECT_EQ(forwarded.outcome, Forwarded::Outcome::Failed);
        EXPECT_EQ(forwarded.answer, (CommandAnswer{cli::kExitUnreachable, {}, c.reason}));
    }
}

TEST(CommandClient, NoProgramAndNoAnswerInTime) {
    const std::wstring name = UniqueName();
    EXPECT_EQ(Forward(name, std::vector<std::string>{"--status"}).outcome, Forwarded::Outcome::NoProgram);

    // A holder of the name that takes the request and never answers.
    HANDLE pipe = UsersPipe(name);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const ULONGLONG start = GetTickCount64();
    const Forwarded forwarded =
        Forward(name, std::vector<std::string>{"--status"}, {.timeout = std::chrono::milliseconds(300)});
    const ULONGLONG took = GetTickCount64() - start;
    CloseHandle(pipe);
    EXPECT_EQ(forwarded.answer, (CommandAnswer{cli::kExitUnreachable, {}, "The running Vesperon did not answer in time"}));
    EXPECT_LT(took, 3'000u) << "the client waited past its time";
}

// ---- A message box open in the window ------------------------------------

// The program with the system's own message boxes, which the test closes
// from a thread of its own, as a user would, after a while.
struct WithRealBoxes : testing::FixedTime {
    WithRealBoxes() : FixedTime(vesperon::testing::At(testing::kDay, 12, 0, 0, 250)) {
        program = std::make_unique<Program>(GetModuleHandleW(nullptr),
                                            ProgramServices{.power = power, .shell = shell, .clock = &clock,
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
TEST(CommandChannelWithABox, AnArmingWaitsForTheBoxOrIsRefusedInTimeNeverCarriedOutLate) {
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
        auto server = CommandServer::Claim(name, kVersion);
        ASSERT_NE(server, nullptr);
        TForm2& form = run.program->Form();
        server->Serve(
            GetModuleHandleW(nullptr),
            [&form](const cli::Command& command, const CommandServer::AnswerSink& answer) { form.Carry(command, answer); },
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
        server->Stop();
    }
}

// ---- Who may use the channel --------------------------------------------

std::wstring SecurityTextOf(HANDLE object) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return {};
    }
    wchar_t* text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr);
    std::wstring result = text != nullptr ? text : L"";
    if (text != nullptr) LocalFree(text);
    LocalFree(descriptor);
    return result;
}

bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(CommandChannelSecurity, ThePipeIsTheUsersAlone) {
    const UserIdentity user = CurrentUser();
    ASSERT_FALSE(user.text.empty());
    const std::wstring name = UniqueName();
    auto server = CommandServer::Claim(name, kVersion);
    ASSERT_NE(server, nullptr);
    // Owned by the user, one entry that grants the user, nothing inherited.
    const std::wstring text = SecurityTextOf(server->Pipe());
    const std::wregex usersAlone(L"O:" + user.text + L"D:P\\(A;;[^;()]+;;;" + user.text + L"\\)");
    EXPECT_TRUE(std::regex_match(text, usersAlone)) << Narrow(text);
    // The name is held: a second program cannot take it while the first has it.
    EXPECT_EQ(CommandServer::Claim(name, kVersion), nullptr);
    server.reset();
    EXPECT_NE(CommandServer::Claim(name, kVersion), nullptr);
}

TEST(CommandChannelSecurity, AnotherUsersTokenIsRefused) {
    if (UnderWine()) GTEST_SKIP() << "Wine grants a token whose user is deny-only as if it were the user";
    // This user's own token, with the user made deny-only: to the pipe's
    // entry it is another user.
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token));
    const UserIdentity user = CurrentUser();
    SID_AND_ATTRIBUTES disabled{const_cast<BYTE*>(user.sid.data()), 0};
    HANDLE restricted = nullptr;
    ASSERT_TRUE(CreateRestrictedToken(token, 0, 1, &disabled, 0, nullptr, 0, nullptr, &restricted));
    HANDLE other = nullptr;
    HANDLE own = nullptr;
    ASSERT_TRUE(DuplicateToken(restricted, SecurityImpersonation, &other));
    ASSERT_TRUE(DuplicateToken(token, SecurityImpersonation, &own));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(ChannelSecurityText(user).c_str(),
                                                                     SDDL_REVISION_1, &descriptor, nullptr));
    const auto granted = [descriptor](HANDLE asWhom) {
        GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
        DWORD wanted = GENERIC_READ | GENERIC_WRITE;
        MapGenericMask(&wanted, &mapping);
        PRIVILEGE_SET privileges{};
        DWORD privilegesSize = sizeof(privileges);
        DWORD access = 0;
        BOOL status = FALSE;
        return AccessCheck(descriptor, asWhom, wanted, &mapping, &privileges, &privilegesSize, &access, &status) &&
               status;
    };
    EXPECT_TRUE(granted(own));
    EXPECT_FALSE(granted(other));
    LocalFree(descriptor);
    for (HANDLE handle : {token, restricted, other, own}) CloseHandle(handle);
}

// A pipe whose owner is another (the Administrators), open to all.
HANDLE AnotherUsersPipe(const std::wstring& pipeName) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:(A;;GA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        return INVALID_HANDLE_VALUE;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE, PIPE_TYPE_BYTE,
                                   1, 4'096, 4'096, 0, &attributes);
    LocalFree(descriptor);
    return pipe;
}

// Another user who makes the pipe names first (the pipe namespace is the
// machine's) cannot keep the user's program from starting, nor reach it:
// the claim is in the session's own namespace, and the pipe's name is
// random and published to the user alone. What Wine cannot show: another
// user's process failing to make the Local\ claim in this session.
TEST(CommandChannelSecurity, PipesMadeFirstByAnotherUserDoNotStopTheProgram) {
    const std::wstring key = UniqueName();
    std::vector<HANDLE> squatted;
    for (const std::wstring& pipeName : {L"\\\\.\\pipe\\" + key, L"\\\\.\\pipe\\Local\\" + key}) {
        squatted.push_back(AnotherUsersPipe(pipeName));
    }
    if (squatted.front() == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the system does not let this user name another owner";
    auto server = CommandServer::Claim(key, kVersion);
    ASSERT_NE(server, nullptr) << "the squatted names kept the program from its channel";
    EXPECT_TRUE(IsChannelPipeName(server->PipeName()));
    EXPECT_EQ(PublishedPipeName(key), server->PipeName());
    // Not the same name twice: nothing to guess from one program to the next.
    auto other = CommandServer::Claim(UniqueName(), kVersion);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->PipeName(), server->PipeName());
    other.reset();

    testing::WindowFixture fx(vesperon::testing::At(testing::kDay, 12, 0, 0, 250));
    server->Serve(
        GetModuleHandleW(nullptr),
        [&fx](const cli::Command& command, const CommandServer::AnswerSink& answer) { fx.Form().Carry(command, answer); },
        [] { return false; });
    const Forwarded forwarded = WhilePumping(fx.Main(), [&] { return Forward(key, std::vector<std::string>{"--status"}); });
    EXPECT_EQ(forwarded.answer, (CommandAnswer{cli::kExitNothingArmed, "Not Active", {}}));
    server->Stop();
    EXPECT_EQ(PublishedPipeName(key), std::nullopt) << "the name outlived the program";
    for (HANDLE pipe : squatted) {
        if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
    }
}

TEST(CommandChannelSecurity, AStartSendsNothingToAPipeOfAnotherUser) {
    // The name published for the key held by a pipe whose owner is
    // another (Wine lets a process name any owner; Windows would not).
    const std::wstring name = UniqueName();
    const std::wstring pipeName = UnguessablePipeName();
    ASSERT_TRUE(PublishPipeName(name, pipeName));
    HANDLE impostor = AnotherUsersPipe(pipeName);
    if (impostor == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the system does not let this user name another owner";
    const Forwarded forwarded = Forward(name, std::vector<std::string>{"--cancel"});
    EXPECT_EQ(forwarded.answer,
              (CommandAnswer{cli::kExitUnreachable, {}, "The channel of Vesperon is held by another user: nothing was sent"}));
    DWORD waiting = 0;
    const BOOL peeked = PeekNamedPipe(impostor, nullptr, 0, nullptr, &waiting, nullptr);
    EXPECT_TRUE(!peeked || waiting == 0) << waiting << " bytes were sent";
    CloseHandle(impostor);
}

} // namespace
} // namespace win32
} // namespace vesperon
