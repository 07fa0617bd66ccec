// A start's end of the command channel: what whoever holds the channel's
// name answers is outside input, and no program or no answer in time is
// said as such.
#include "ChannelTestSupport.h"

#include "CommandFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vesperon::win32 {
namespace {

using testing::Number;
using testing::UniqueName;
using testing::UsersPipe;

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
        const auto claim = ChannelClaim::Take(name);
        ASSERT_NE(claim, nullptr);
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
    const auto claim = ChannelClaim::Take(name);
    ASSERT_NE(claim, nullptr);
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

} // namespace
} // namespace vesperon::win32
