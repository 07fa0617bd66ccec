// The running program's end of the command channel with the real window:
// what arrives is read again and checked before it reaches the window, a
// command is carried out on the window's thread while the window goes on,
// and a late request is never carried out.
#include "ChannelTestSupport.h"

#include "CommandFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace vesperon::win32 {
namespace {

using testing::Deadline;
using testing::GrammarReason;
using testing::kVersion;
using testing::Number;
using testing::Pump;
using testing::RealWindow;
using testing::SendRaw;
using testing::UniqueName;
using testing::WhilePumping;
using testing::Word;

// The real window, serving a channel of its own under a name of the test's.
class Receiver : public RealWindow {
protected:
    Receiver() : receiver(CommandReceiver::Claim(name, kVersion)) {
        if (receiver == nullptr) {
            ADD_FAILURE() << "the channel could not be made";
            return;
        }
        receiver->Serve(
            GetModuleHandleW(nullptr),
            [this](const cli::Command& command, const CommandReceiver::AnswerSink& answer) {
                carriedOn.push_back(GetCurrentThreadId());
                fx.Form().Carry(command, answer);
            },
            [this] { return fx.program->BoxOpen(); });
    }
    ~Receiver() override {
        if (receiver != nullptr) receiver->Stop();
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
    std::unique_ptr<CommandReceiver> receiver;
    std::vector<DWORD> carriedOn; // the thread of each command carried out
};

TEST_F(Receiver, WhatCannotBeReadOrIsRefusedChangesNothing) {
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
            WhilePumping(fx.Main(), [&] { return SendRaw(receiver->PipeName(), c.bytes); });
        EXPECT_EQ(answer, (CommandAnswer{cli::kExitRefused, {}, c.reason}));
        EXPECT_EQ(std::ranges::count_if(c.reason, [](char k) { return static_cast<unsigned char>(k) < 0x20; }), 0);
        ExpectNothingArmed();
    }
    EXPECT_TRUE(fx.dialogs.messages.empty());
    EXPECT_TRUE(fx.dialogs.errors.empty());
}

TEST_F(Receiver, ACommandIsCarriedOutOnTheWindowsThreadAndAnswered) {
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
        {{"--postpone"}, cli::kExitDone, R"(Restart at 2008-01-13 13:10:00 \(in 1:(10:0|9:59)\))", {}, "Countdown Active"},
        {{"--show"}, cli::kExitDone, "", {}, "Countdown Active"},
        {{"--cancel"}, cli::kExitDone, "Cancelled: Not Active", {}, "Not Active"},
        {{"--status"}, cli::kExitNothingArmed, "Not Active", {}, "Not Active"},
        {{"--postpone"}, cli::kExitNothingArmed, "Nothing to postpone: Not Active", {}, "Not Active"},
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
    EXPECT_EQ(carriedOn, std::vector<DWORD>(8, GetCurrentThreadId()));
    EXPECT_TRUE(fx.power.requests.empty());
}

TEST_F(Receiver, AStartWithNoArgumentsBringsTheHiddenWindowBack) {
    fx.Form().Input(fx.Form().TrayIcon1, user::Click{}); // hidden in the tray
    Pump(fx.Main());
    ASSERT_FALSE(IsWindowVisible(fx.Main()));
    const Forwarded forwarded = Send({"--show"});
    EXPECT_EQ(forwarded.answer, CommandAnswer{});
    EXPECT_TRUE(IsWindowVisible(fx.Main()));
}

TEST_F(Receiver, ABurstOfRequestsIsAnsweredAndTheWindowGoesOn) {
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
            clients.emplace_back([&, i] { refusals[i] = SendRaw(receiver->PipeName(), "VSQ2" + Number(1'000'000)); });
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
TEST_F(Receiver, ARequestTheWindowComesToLateIsNeverCarriedOut) {
    for (const std::vector<std::string>& words : {std::vector<std::string>{"--in", "0:25:0"},
                                                  std::vector<std::string>{"--cancel"}}) {
        SCOPED_TRACE(words.front());
        if (words.front() == "--cancel") {
            ASSERT_EQ(Send({"--in", "0:25:0"}).answer.code, cli::kExitDone);
        }
        const std::string before = fx.Form().Label20.Caption();
        std::optional<Forwarded> forwarded;
        std::thread client([&] { forwarded = Forward(name, words); });
        Sleep(2'100); // past the start's wait of 1.8 s, no messages meanwhile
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
TEST_F(Receiver, ACommandIsAnsweredBeforeItsSlowWindowWork) {
    ASSERT_EQ(Send({"--in", "0:0:30"}).answer.code, cli::kExitDone);
    testing::PumpFor(fx.Main(), 200);
    ASSERT_TRUE(fx.Form().CountdownWindow.Visible());
    bool hidden = false;
    fx.Form().CountdownWindow.SetChangedObserver([&] {
        Sleep(2'300); // longer than the start's wait of 1.8 s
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
    EXPECT_LT(took, 1'800ull) << "the start would have given up";
    EXPECT_TRUE(hidden) << "the window work was left undone";
    std::printf("--cancel answered in %llu ms\n", static_cast<unsigned long long>(took));
}

// A program whose window has closed is ending: a start takes it for none.
TEST_F(Receiver, AnEndingProgramIsNoProgram) {
    fx.Form().Close();
    const Forwarded forwarded = Send({"--in", "0:1:0"});
    EXPECT_EQ(forwarded.outcome, Forwarded::Outcome::Ending);
    EXPECT_EQ(forwarded.answer.code, cli::kExitUnreachable);
    EXPECT_FALSE(fx.Form().Timer1.Enabled());
}

} // namespace
} // namespace vesperon::win32
